#!/usr/bin/env python3
"""Writes dat/KVLPDF.PDF, the simple-device database of the sample
installation, from the device descriptions below.

The real devices are laid out from their public datasheets: the product-term
array of rows by columns, each column pair the true and complemented input
of one pin, the macrocells' rows from the top pin down, and the architecture
fuses after the array. Small entries follow for the devices that have rules
of their own in the disassembler, each shaped so that its rule runs.
"""
import sys
from pathlib import Path

REG, LAT, COMB = 1, 4096, 0   # kind codes: flag 15 register, flag 3 latch
OUT = Path(__file__).resolve().parent.parent / "dat" / "KVLPDF.PDF"


def dev(name, pins, rows, rowlen, inputs, cells, gnd, vcc, *, bound, v4=0, options=(), oe=(), clk=(),
        setp=(), rst=(), pre=(), stmts="", x=1):
    """cells: (pin, count, first, kind_code, items, rowcode, rowvalues, extra)"""
    return dict(name=name, pins=pins, rows=rows, rowlen=rowlen, inputs=inputs, cells=cells, gnd=gnd, vcc=vcc,
                bound=bound, v4=v4, options=options, lists=(oe, clk, setp, rst, pre), stmts=stmts, x=x)


def cell(pin, count, first, code=COMB, items=(), rowcode=0, rowvalues=(), extra=0):
    return (pin, count, first, code, list(items), rowcode, list(rowvalues), extra)


def header_lines(d):
    codes = []
    for c in d["cells"]:
        if c[3] not in codes:
            codes.append(c[3])
    rcodes = []
    for c in d["cells"]:
        if c[5] not in rcodes:
            rcodes.append(c[5])
    d["codes"], d["rcodes"] = codes, rcodes
    lines = [f'{d["pins"]} {d["rows"]} {d["rowlen"]}', str(len(d["inputs"]))]
    lines += [f"{p} {c}" for p, c in d["inputs"]]
    lines.append(str(len(d["cells"])))
    numbers = [str(c[0]) for c in d["cells"]]
    if d["name"] == "64R32":
        half = len(numbers) // 2
        lines += [" ".join(numbers[:half]), " ".join(numbers[half:])]
    else:
        lines.append(" ".join(numbers))
    lines.append(" ".join(map(str, [len(d["gnd"])] + list(d["gnd"]))))
    lines.append(" ".join(map(str, [len(d["vcc"])] + list(d["vcc"]))))
    lines.append(str(d["x"]))
    lines += [str(len(codes)), " ".join(map(str, codes)) or "0"]
    lines += [str(len(rcodes)), " ".join(map(str, rcodes)) or "0"]
    return lines


def cell_lines(d):
    opts = d["options"]
    lines = [" ".join(map(str, [len(opts)] + [w for o in opts for w in o])), "0", "0"]
    for c in d["cells"]:
        items = [c[1], c[2], d["codes"].index(c[3]) + 1]
        if d["x"] > 1:
            items.append(c[7])
        lines.append(" ".join(map(str, items + c[4])))
    for lst in d["lists"]:
        lines.append(" ".join(map(str, [len(lst)] + list(lst))))
    for c in d["cells"]:
        lines.append(" ".join(map(str, [d["rcodes"].index(c[5]) + 1] + c[6])))
    lines += [l for l in d["stmts"].strip().splitlines() if l.strip()]
    lines.append("-9")
    return lines


def pairs(code, pairs_):
    return f"{code} " + " ".join(f"{v} {p}" for v, p in pairs_) + " -1"


# ---- the 16V8 family ----
V16_REG = [(2, 1), (3, 5), (4, 9), (5, 13), (6, 17), (7, 21), (8, 25), (9, 29),
           (19, 3), (18, 7), (17, 11), (16, 15), (15, 19), (14, 23), (13, 27), (12, 31)]
V16_COMPLEX = [(2, 1), (1, 3), (3, 5), (18, 7), (4, 9), (17, 11), (5, 13), (16, 15), (6, 17), (15, 19),
               (7, 21), (14, 23), (8, 25), (13, 27), (9, 29), (11, 31)]
V16_SIMPLE = [(2, 1), (1, 3), (3, 5), (19, 7), (4, 9), (18, 11), (5, 13), (17, 15), (6, 17), (14, 19),
              (7, 21), (13, 23), (8, 25), (12, 27), (9, 29), (11, 31)]
OUT16 = [19, 18, 17, 16, 15, 14, 13, 12]


def pal20(name, registered, inputs, *, bound=2048, v4=0, stmts="", clk=(), oe=(), mode=None):
    """A 20-pin device of eight macrocells of eight rows, pins 19 down to 12.
    mode: None (fixed PAL), 'reg', 'simple', 'complex' (16V8 modes)."""
    cells = []
    for i, pin in enumerate(OUT16):
        top = 8 * i + 1
        if mode == "simple":
            cells.append(cell(pin, 8, top))
        elif pin in registered:
            cells.append(cell(pin, 8, top, REG))
        else:
            cells.append(cell(pin, 7, top + 1, REG if mode == "reg" else COMB, rowcode=16, rowvalues=[top]))
    return dev(name, 20, 64, 32, inputs, cells, [10], [20], bound=bound, v4=v4, clk=clk, oe=oe, stmts=stmts)


def v16_stmts():
    return "\n".join([pairs(1200, [(2048 + i, p) for i, p in enumerate(OUT16)]),
                      pairs(1500, [(2120 + i, p) for i, p in enumerate(OUT16)]),
                      "1510 2192 -1", "1520 2193 -1", "1540 2056 64 -1"])


# ---- the 20V8 family ----
V20_REG = [(2, 1), (23, 3), (3, 5), (22, 7), (4, 9), (21, 11), (5, 13), (20, 15), (6, 17), (19, 19),
           (7, 21), (18, 23), (8, 25), (17, 27), (9, 29), (16, 31), (10, 33), (15, 35), (11, 37), (14, 39)]
V20_COMPLEX = [(1 if p == 22 else 13 if p == 15 else p, c) for p, c in V20_REG]
# Simple mode: every pin of the odd column pairs moves one pair outwards, pins
# 1 and 13 take the outermost pairs, the middle macrocells 19 and 18 have none.
V20_SIMPLE = [(p, c) for p, c in V20_REG if c % 4 == 1] + \
    list(zip([1, 23, 22, 21, 20, 17, 16, 15, 14, 13], range(3, 40, 4)))
OUT20 = [22, 21, 20, 19, 18, 17, 16, 15]


def v20(name, mode, inputs, *, bound=2706, v4=64, stmts=None, clk=(), oe=()):
    cells = []
    for i, pin in enumerate(OUT20):
        top = 8 * i + 1
        if mode == "simple":
            cells.append(cell(pin, 8, top))
        else:
            cells.append(cell(pin, 7, top + 1, REG if mode == "reg" else COMB, rowcode=16, rowvalues=[top]))
    if stmts is None:
        stmts = "\n".join([pairs(1200, [(2560 + i, p) for i, p in enumerate(OUT20)]),
                           pairs(1500, [(2632 + i, p) for i, p in enumerate(OUT20)]),
                           "1510 2704 -1", "1520 2705 -1", "1540 2568 64 -1"])
    return dev(name, 24, 64, 40, inputs, cells, [12], [24], bound=bound, v4=v4, clk=clk, oe=oe, stmts=stmts)


# ---- 22V10 ----
def v22v10():
    inputs = [(k, 4 * (k - 1) + 1) for k in range(1, 12)] + [(13, 43)] + [(23 - j, 4 * j + 3) for j in range(10)]
    counts = [8, 10, 12, 14, 16, 16, 14, 12, 10, 8]
    cells, row = [], 2
    for j, n in enumerate(counts):
        pin = 23 - j
        if pin == 23:
            rc, rv = 18, [row, 1]            # output enable and the reset row
        elif pin == 14:
            rc, rv = 20, [row, 132]          # output enable and the preset row
        else:
            rc, rv = 16, [row]
        cells.append(cell(pin, n, row + 1, REG, rowcode=rc, rowvalues=rv))
        row += n + 1
    stmts = "\n".join([pairs(1200, [(5808 + 2 * j, 23 - j) for j in range(10)]),
                       pairs(1210, [(5809 + 2 * j, 23 - j) for j in range(10)])])
    return dev("22V10", 24, 132, 44, inputs, cells, [12], [24], bound=5892, options=[(10, -1)], clk=[1], stmts=stmts)


# ---- small entries for the devices with rules of their own ----
# Ten pins: inputs 1 to 4, 6 and 7 (columns 0/1 to 10/11), GND 5, VCC 10, a
# registered cell on pin 9 (output-enable row 1, terms on rows 2 to 4) and a
# combinatorial one on pin 8 (row 5, terms 6 to 8): 8 rows of 12 columns, so
# the architecture fuses start at 96.
A0 = 96
SMALL_INPUTS = ((1, 1), (2, 3), (3, 5), (4, 7), (6, 9), (7, 11))


def small(name, *, cells=None, options=(), stmts="", x=1, bound=None, v4=0, rows=8, oe=(), clk=(), setp=(), rst=(),
          pre=(), rowlen=12, inputs=SMALL_INPUTS, pins=10):
    if cells is None:
        cells = [cell(9, 3, 2, REG, rowcode=16, rowvalues=[1]), cell(8, 3, 6, COMB, rowcode=16, rowvalues=[5])]
    return dev(name, pins, rows, rowlen, list(inputs), cells, [5], [10], bound=bound or rows * rowlen + 16, v4=v4,
               options=options, oe=oe, clk=clk, setp=setp, rst=rst, pre=pre, stmts=stmts, x=x)


def mode_small(base):
    """A mode device of two cells: polarity fuses 96-97, the mode window 98-99,
    the mode fuses 100 and 101, a signature of 8 fuses from 102."""
    st = "\n".join([pairs(1200, [(A0, 9), (A0 + 1, 8)]), pairs(1500, [(A0 + 2, 9), (A0 + 3, 8)]),
                    f"1510 {A0 + 4} -1", f"1520 {A0 + 5} -1", f"1540 {A0 + 6} 8 -1"])
    # The combinatorial cell is its own external pin (flag 7), so its output
    # enable is written as the output's enable line.
    cells = [cell(9, 3, 2, REG, rowcode=16, rowvalues=[1]), cell(8, 3, 6, COMB | (1 << 8), items=[8, 1], rowcode=16,
                                                                 rowvalues=[5])]
    return [small(base + sfx, cells=cells, stmts=st, bound=A0 + 14, v4=8, clk=[1] if sfx == "_1" else ())
            for sfx in ("_1", "_2", "_3")]


def small_devices():
    d = []
    # 16V8HD: a latch cell and a latch-only cell (kind 4); the latch table
    # gives pin 4 fuse 97 in the mode variants (after the mode window's 96),
    # fuse 96 in the plain entry.
    hd = [cell(9, 3, 2, LAT, rowcode=16, rowvalues=[1], extra=0), cell(8, 3, 6, COMB, rowcode=16, rowvalues=[5], extra=4)]
    hd_st = "\n".join([pairs(1500, [(A0, 9)]), f"1510 {A0 + 2} -1", f"1520 {A0 + 3} -1", f"1540 {A0 + 4} 4 -1",
                       f"1213 1 {A0 + 1} 1 4 -1"])
    for sfx in ("_1", "_2", "_3"):
        d.append(small("HD16V8" + sfx, cells=hd, x=2, stmts=hd_st, bound=A0 + 8, v4=4))
    d.append(small("16V8HD", cells=hd, x=2, stmts=f"1213 1 {A0} 1 4 -1", bound=A0 + 1))
    return d


def rule_devices():
    d = []
    d += mode_small("24V10")
    # Without a mode: output-enable table words (kind 3) after the array.
    d.append(small("24V10", stmts=pairs(1220, [(A0, 9), (A0 + 1, 8)])))
    # 22IP6: cells of both kinds of two-part output (flags 4 and 6), partners
    # of each other (flag 9).
    d.append(small("22IP6", cells=[cell(9, 2, 2, (1 << 11) | (1 << 6), items=[8], rowcode=16, rowvalues=[1]),
                                   cell(8, 2, 6, (1 << 9) | (1 << 6), items=[9], rowcode=16, rowvalues=[5])],
                   stmts=pairs(1200, [(A0, 9), (A0 + 1, 8)])))
    grp = "4010 1 1 2 1 9 -1 -1"
    # 29MA16 and 29M16: pin 9's clock fuse at 96, its latch select at 97;
    # on 29M16 also its output-enable table word at 98.
    for n in ("29MA16", "29M16"):
        extra = [pairs(1220, [(A0 + 2, 9)])] if n == "29M16" else []
        d.append(small(n, stmts="\n".join([pairs(1410, [(A0, 9)]), pairs(4005, [(A0 + 1, 9)]), grp] + extra),
                       clk=[1], options=[(10, -1)]))
    # 610 and 630: pin 9's clock row is row 1 (in place of an output enable),
    # its kind-12 fuse at 96; pin 8's kind-13 fuse at 97, its feedback fuse
    # at 98 and its polarity fuse at 99. Nodes 11 and 13 have only a clock
    # row, row 1 as pin 9's (so they are in pin 9's group; node 11's record
    # is handled with pin 9's, node 13's comes after it); node 12 has one
    # term, row 7.
    for n in ("610", "630"):
        d.append(small(n, cells=[cell(9, 3, 2, REG, rowcode=8, rowvalues=[1]),
                                 cell(8, 3, 6, COMB, rowcode=16, rowvalues=[5]),
                                 cell(11, 0, 0, COMB, rowcode=8, rowvalues=[1]), cell(12, 1, 7, COMB),
                                 cell(13, 0, 0, COMB, rowcode=8, rowvalues=[1])],
                       stmts="\n".join([pairs(4015, [(A0, 9)]), pairs(4020, [(A0 + 1, 8)]), f"1310 1 {A0 + 2} 8 -1",
                                        pairs(1200, [(A0 + 3, 8)])]), clk=[1],
                       options=[(10, -1)]))
    # 26V12: pin 9 feeds back in columns 10/11 (in place of pin 7); its
    # bypass fuse at 96, its feedback fuse at 97. 24 pins, so that pin 9's
    # bus pin (9 + 15) is a cell: pin 24 shares pin 8's rows; pin 8's
    # feedback fuse at 98, its clock fuse at 99 (the clock pin is pin 11).
    d.append(small("26V12", inputs=SMALL_INPUTS[:5] + ((9, 11),), pins=24, clk=[11],
                   cells=[cell(9, 3, 2, REG, rowcode=16, rowvalues=[1]), cell(8, 3, 6, COMB, rowcode=16, rowvalues=[5]),
                          cell(24, 3, 6, COMB)],
                   stmts="\n".join([pairs(1210, [(A0, 9)]), f"1310 1 {A0 + 1} 9 {A0 + 2} 8 -1",
                                    pairs(1410, [(A0 + 3, 8)])]), options=[(10, -1)]))
    # 32VX10: a buried register on node 11 and a combinatorial node 12 that
    # share row 9.
    d.append(small("32VX10", rows=10, cells=[cell(9, 3, 2, REG, rowcode=1016, rowvalues=[5]), cell(8, 2, 6, COMB),
                                             cell(11, 1, 9, REG), cell(12, 1, 9, COMB)]))
    # 23S8: a buried register on node 11 (rows 9 and 10).
    d.append(small("23S8", rows=10, cells=[cell(9, 3, 2, REG, rowcode=16, rowvalues=[1]),
                                           cell(8, 3, 6, COMB, rowcode=16, rowvalues=[5]), cell(11, 2, 9, REG)]))
    d.append(small("18U8", stmts="\n".join([pairs(1200, [(A0, 9)]), pairs(1210, [(A0 + 1, 9)])]), options=[(10, -1)]))
    # The 10H20 devices: rows of 40 columns, pin 7 in columns 22/23 (swapped
    # when macrocell 1, the active-high register on pin 9, is marked), the
    # bypass fuse of pin 9 at 320.
    for n in ("10H20GR8", "10H20EG8", "10H20EV8"):
        d.append(small(n, rowlen=40, inputs=SMALL_INPUTS[:5] + ((7, 23),),
                       cells=[cell(9, 3, 2, REG | (1 << 15), rowcode=16, rowvalues=[1]),
                              cell(8, 3, 6, COMB, rowcode=16, rowvalues=[5])],
                       stmts=pairs(1210, [(320, 9)]), options=[(10, -1)]))
    # 64R32: its cell numbers on two lines; pin 9 has a combinatorial-feedback
    # row (row 1, the row code's quotient).
    d.append(small("64R32", cells=[cell(9, 3, 2, REG, rowcode=1000), cell(8, 3, 6, REG)], clk=[1]))
    # 20RA10: clock row 1 and reset row 2 on pin 9, its terms on rows 3 and 4.
    d.append(small("20RA10", cells=[cell(9, 2, 3, REG, rowcode=10, rowvalues=[1, 2]), cell(8, 3, 6, COMB)], clk=[1]))
    # Two select bits (option 17), the cells' indexes by flag 13, the select
    # block alone in the statement order (code 4).
    d.append(small("20SEL2", cells=[cell(9, 3, 2, REG | (1 << 2), items=[0], rowcode=16, rowvalues=[1]),
                                    cell(8, 3, 6, COMB | (1 << 2), items=[1], rowcode=16, rowvalues=[5])],
                   options=[(17, 2), (9, 1, 4)]))
    # A collector statement on fuses 96 and 97 (counted through the cells'
    # second table words).
    # Its combinatorial cell is an XOR of a one-term and a two-term half
    # (flags 10 and 11).
    d.append(small("20OC2", cells=[cell(9, 3, 2, REG, rowcode=16, rowvalues=[1]),
                                   cell(8, 3, 6, COMB | (1 << 5) | (1 << 4), items=[1, 2], rowcode=16, rowvalues=[5])],
                   stmts="\n".join([pairs(1225, [(A0, 9), (A0 + 1, 8)]), f"1550 2 {A0} 9 {A0 + 1} 8 -1"])))
    # Shared product terms: the two cells are partners (flag 9), their pair
    # block follows the array.
    d.append(small("20PR2", cells=[cell(9, 3, 2, REG | (1 << 6), items=[8], rowcode=16, rowvalues=[1]),
                                   cell(8, 3, 6, COMB | (1 << 6), items=[9], rowcode=16, rowvalues=[5])]))
    return d


def devices():
    d = []
    # Longer names come before their prefixes in the index.
    d.append(pal20("16V8_1", [], V16_REG, bound=2194, v4=64, stmts=v16_stmts(), clk=[1], oe=[11], mode="reg"))
    d.append(pal20("16V8_2", [], V16_SIMPLE, bound=2194, v4=64, stmts=v16_stmts(), mode="simple"))
    d.append(pal20("16V8_3", [], V16_COMPLEX, bound=2194, v4=64, stmts=v16_stmts(), mode="complex"))
    d += small_devices()
    d.append(pal20("16V8", [], V16_COMPLEX))
    d.append(v20("20V8_1", "reg", V20_REG, clk=[1], oe=[13]))
    d.append(v20("20V8_2", "simple", V20_SIMPLE))
    d.append(v20("20V8_3", "complex", V20_COMPLEX))
    d.append(v20("20V8", "complex", V20_COMPLEX, bound=2560, v4=0, stmts=""))
    d.append(v22v10())
    d.append(pal20("16L8", [], V16_COMPLEX))
    d.append(pal20("16R4", [17, 16, 15, 14], V16_REG, clk=[1], oe=[11]))
    d.append(pal20("16R6", [18, 17, 16, 15, 14, 13], V16_REG, clk=[1], oe=[11]))
    d.append(pal20("16R8", OUT16, V16_REG, clk=[1], oe=[11]))
    d += rule_devices()
    return d


def main():
    ds = devices()
    n = len(ds)
    body = []
    entries = []
    line = n + 2
    for d in ds:
        h = header_lines(d)
        c = cell_lines(d)
        entries.append(f'{d["name"]} {line} {line + len(h)} {d["bound"]} {d["v4"]}')
        body += h + c
        line += len(h) + len(c)
    text = "\n".join([str(n)] + entries + body) + "\n"
    OUT.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
