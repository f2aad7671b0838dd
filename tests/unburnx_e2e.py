#!/usr/bin/env python3
"""unburnx end to end: seeded random designs for the sample devices, encoded
into fuse maps from the database description alone (unburnx/UNBURNX-format.md,
section 4), laid out several ways, and turned back by unburnx.

Devices: the four sample devices, and fixture devices of the VEXA210 rule
(starting flags), the VEXA120 rule (a layout repeated every 3020 fuses) and
the VEXA220 rule (two outputs to a group, a second run of architecture
fuses past the block-offset divisor), the last also as VEXA230 with the
group offsets 11 and 15 in use and three outputs in a block.
The designs: switch selections; combinatorial, D, T and latched outputs
(VEXA130: combinatorial and D); polarity; pin or buried outputs; output
enables (VEXA100: either of two); clock choice (VEXA215: clock pin or clock
term, either polarity); preset and reset rows; on VEXA100, VEXA110 and
VEXA230 neighbours that give or join their rows, and on VEXA230 an output
that gives its rows to the output two before it (the one between keeping
its own); VEXA215's type-4 partners named by a note or not, with or without
their 170 fuse, with rows of their own or none.

Checks, per design: every output's equation, as a boolean function of the
design's product terms and term for term, its operator, suffix and polarity; its clock, preset,
reset and output-enable lines; the declarations of the outputs and their
generated names; and that every layout of one design gives the same
EQUATIONS segment.

    unburnx_e2e.py <unburnx> <sample installation> <designs per device>
"""
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# The sample devices as the format document describes them.
DEVICES = {
    "VEXA100": dict(
        pins=12, row=8, fuses=187, clocks=[1, 2, 3, 4], nodes_from=14,
        blocks=[
            dict(first_fuse=23, first_row=0, oe=0, oe2=1, reset=2, preset=3,
                 inputs=[([0, 1], [5, 11, 7, 8]), ([2, 3], [14, 15, 16, 17]), ([], [11]),
                         ([4, 5, 6], [5, 11, 9, 10, 14])],
                 outputs=[(7, 14, 4, 2), (8, 15, 6, 2)]),
            dict(first_fuse=87, first_row=8, oe=8, oe2=9, reset=10, preset=11,
                 inputs=[([7, 8, 15, 16], [5, 11, 9, 10, 16, 17]), ([9, 10, 17, 18], [14, 15, 16, 17]),
                         ([], [5]), ([11, 12, 19, 20], [5, 11, 7, 8, 15])],
                 outputs=[(9, 16, 12, 2), (10, 17, 14, 2)]),
        ],
        arch_base=151, group=9,
        codes={110: 0, 111: 1, 130: 2, 140: 3, 141: 4, 150: 5, 151: 6, 160: 7, 161: 8},
        start_flags=(0, 0)),
    "VEXA130": dict(
        pins=10, row=6, fuses=108, clocks=[1], nodes_from=12,
        blocks=[
            dict(first_fuse=8, first_row=0, oe=0, reset=1, preset=2,
                 inputs=[([0, 1], [2, 3, 4, 12]), ([2, 3], [13, 14, 15, 6]), ([], [7])],
                 outputs=[(6, 12, 3, 2), (7, 13, 5, 2)]),
            # the shared-choice flag: the first block's lists
            dict(first_fuse=50, first_row=7, oe=7, reset=8, preset=9,
                 inputs=[([4, 5], [2, 3, 4, 12]), ([6, 7], [13, 14, 15, 6])],
                 outputs=[(8, 14, 10, 2), (9, 15, 12, 2)]),
        ],
        arch_base=92, group=4, codes={120: 0, 130: 1, 150: 2, 160: 3},
        start_flags=(0, 0)),
    "VEXA110": dict(
        pins=8, row=6, fuses=66, clocks=[1, 2], nodes_from=10,
        blocks=[
            dict(first_fuse=12, first_row=0, oe=0, reset=1, preset=2,
                 inputs=[([0, 1, 6, 7], [3, 7, 10, 11, 5, 6]), ([2, 3, 8, 9], [10, 11, 3, 5]), ([], [7])],
                 outputs=[(5, 10, 3, 2), (6, 11, 5, 2)]),
        ],
        arch_base=54, group=6, codes={110: 0, 111: 1, 130: 2, 150: 3, 151: 4, 160: 5},
        start_flags=(15, 0)),
}

# VEXA215: outputs 5 and 7 with their type-4 partners 6 and 8 (left unused
# here); eight rows an output: +0 output enable, +1 clock term, +2 reset,
# +3 preset, +4 to +7 terms; pair groups of 11.
V215 = dict(pins=10, row=6, fuses=219, first_fuse=5, clocks=[1, 2],
            inputs=[([0, 1, 2], [3, 9, 12, 13, 14, 15, 5, 7]), ([3, 4], [3, 9, 12, 14]), ([], [9])],
            mains=[(5, 12, 0, 197), (7, 14, 16, 208)],
            main_codes={110: 0, 130: 1, 150: 2, 160: 3, 140: 4, 141: 5, 111: 10})

# VEXA230's group of 16: the first output's codes, and the second's from
# offset 9 on (none at 11, its 140 at 15).
V230_FIRST = {110: 0, 111: 1, 130: 2, 150: 3, 160: 4, 151: 5, 140: 8, 141: 11}
V230_SECOND = {110: 9, 111: 10, 150: 12, 160: 13, 151: 14, 140: 15}

# Fixture devices of the device rules, in an installation of the test's
# own (tests/data/unburnx-rule-devices.pdf, laid out by the same document).
RULE_DEVICES = {
    "VEXA210": dict(
        pins=8, row=6, fuses=54, clocks=[1, 2], install="rules",
        blocks=[
            dict(first_fuse=4, first_row=0, oe=0, reset=1, preset=2,
                 inputs=[([0, 1], [3, 7, 10, 11]), ([2, 3], [11, 10, 3, 7]), ([], [7])],
                 outputs=[(5, 10, 3, 2), (6, 11, 5, 2)]),
        ],
        groups=[46, 50], codes={110: 0, 130: 1, 150: 2, 160: 3},
        # flag 2 starts with bit 0: 110 alone gives combinatorial (1) or latched (0)
        kinds={"comb": 1, "latch": 0}, start_flags=(15, 65)),
    "VEXA120": dict(
        pins=8, row=6, fuses=3059, clocks=[1, 2], install="rules",
        blocks=[
            dict(first_fuse=4, first_row=0, oe=0, reset=1, preset=2,
                 inputs=[([0, 1], [3, 7, 10, 11]), ([2, 3], [11, 10, 3, 7]), ([], [7])],
                 outputs=[(5, 10, 3, 2)]),
            # the second block 3020 fuses on, its architecture fuses too
            dict(first_fuse=3024, first_row=5, oe=5, reset=6, preset=7,
                 inputs=[([3020, 3021], [3, 7, 10, 11]), ([3022, 3023], [11, 10, 3, 7]), ([], [7])],
                 outputs=[(6, 11, 8, 2)]),
        ],
        groups=[34, 3054], codes={110: 0, 111: 1, 130: 2, 150: 3, 160: 4},
        start_flags=(0, 0)),
    "VEXA220": dict(
        pins=10, row=6, fuses=124, clocks=[1, 2], install="rules",
        blocks=[
            dict(first_fuse=4, first_row=0, oe=0, reset=1, preset=2,
                 inputs=[([0, 1], [3, 9, 12, 13]), ([2, 3], [14, 15, 3, 9]), ([], [9])],
                 outputs=[(5, 12, 3, 2), (6, 13, 5, 2)]),
            dict(first_fuse=66, first_row=7, oe=7, reset=8, preset=9,
                 inputs=[([62, 63], [3, 9, 12, 13]), ([64, 65], [14, 15, 3, 9]), ([], [9])],
                 outputs=[(7, 14, 10, 2), (8, 15, 12, 2)]),
        ],
        # two outputs to a group of 16, the second nine on (without a
        # polarity fuse); the second run of architecture fuses counts from
        # its own start (the divisor, 62, lies before it)
        out_codes=[(46, {110: 0, 111: 1, 130: 2, 150: 3, 160: 4}), (46, {110: 9, 111: 10, 150: 12, 160: 13}),
                   (108, {110: 0, 111: 1, 130: 2, 150: 3, 160: 4}), (108, {110: 9, 111: 10, 150: 12, 160: 13})],
        codes={110: 0, 111: 1, 130: 2, 150: 3, 160: 4}, start_flags=(0, 0)),
    # The same rule under its other name, with the group offsets 11 and 15
    # in use: 11 (counted from 0) is the first output's 141, 15 (counted as
    # 8) the second output's 140. Three outputs in the first block, so an
    # output can give its rows to the output two before it; the third
    # output's group lies in the second run.
    "VEXA230": dict(
        pins=14, row=6, fuses=124, clocks=[1, 2, 3, 4], install="rules",
        blocks=[
            dict(first_fuse=8, first_row=0, oe=0, reset=1, preset=2,
                 inputs=[([0, 1], [5, 13, 16, 17]), ([2, 3], [18, 19, 5, 13]), ([], [13])],
                 outputs=[(7, 16, 3, 2), (8, 17, 5, 2), (9, 18, 7, 2)]),
            dict(first_fuse=78, first_row=9, oe=9, reset=10, preset=11,
                 inputs=[([4, 5], [5, 13, 18, 19]), ([6, 7], [16, 17, 5, 13]), ([], [5])],
                 outputs=[(10, 19, 12, 2)]),
        ],
        out_codes=[(62, V230_FIRST), (62, V230_SECOND), (108, V230_FIRST), (108, V230_SECOND)],
        codes=V230_FIRST, start_flags=(0, 0)),
}
DEVICES.update(RULE_DEVICES)

KIND_FUSES = {"comb": (1, 1), "latch": (0, 1), "T": (1, 0), "D": (0, 0)}


def random_term(rng, n_inputs, row):
    """A product term over the block's inputs: {input: True/False}; never
    every column 0, at least one literal."""
    while True:
        t = {}
        for b in range(n_inputs):
            r = rng.random()
            if r < 0.3:
                t[b] = True
            elif r < 0.5:
                t[b] = False
        if t and len(t) * 2 < row:
            return t


def row_fuses(term, row):
    """The row's fuses: a 0 puts a literal in (column 2b true, 2b+1 complement)."""
    f = ["1"] * row
    if term is None:
        return f
    if term == "GND":
        return ["0"] * row
    for b, true in term.items():
        f[2 * b + (0 if true else 1)] = "0"
    return f


def control_row(rng, n_inputs, row):
    r = rng.random()
    if r < 0.3:
        return None  # all 1
    if r < 0.5:
        return "GND"
    return random_term(rng, n_inputs, row)


def output_codes(d, k):
    """The first fuse of output k's group and its codes' offsets there."""
    if "out_codes" in d:
        return d["out_codes"][k]
    return (d["groups"][k] if "groups" in d else d["arch_base"] + d["group"] * k), d["codes"]


def make_design(dev, rng):
    d = DEVICES[dev]
    fuses = ["0"] * d["fuses"]
    design = {"outputs": [], "blocks": []}
    for blk in d["blocks"]:
        sel = []
        for fl, choices in blk["inputs"]:
            if not fl:
                sel.append(choices[0])
                continue
            k = rng.randrange(len(choices))
            for i, a in enumerate(fl):
                fuses[a] = "1" if (k >> i) & 1 else "0"
            sel.append(choices[k])
        n_in = len(blk["inputs"])
        if dev == "VEXA130" and blk is d["blocks"][1]:
            n_in = 2
        specials = {}
        for name in ("oe", "oe2", "reset", "preset"):
            if name in blk:
                specials[name] = control_row(rng, n_in, d["row"])
        design["blocks"].append(dict(sel=sel, specials=specials, n_in=n_in))
        for name, term in specials.items():
            r = blk[name] - blk["first_row"]
            a = blk["first_fuse"] + r * d["row"]
            fuses[a:a + d["row"]] = row_fuses(term, d["row"])
        for (pin, node, start, most) in blk["outputs"]:
            terms = [random_term(rng, n_in, d["row"])]
            for _ in range(most - 1):
                terms.append(random_term(rng, n_in, d["row"]) if rng.random() < 0.6 else None)
            for j, t in enumerate(terms):
                a = blk["first_fuse"] + (start - blk["first_row"] + j) * d["row"]
                fuses[a:a + d["row"]] = row_fuses(t, d["row"])
            codes = output_codes(d, len(design["outputs"]))[1]
            if "kinds" in d:
                kind = rng.choice(list(d["kinds"]))
            elif 120 in codes:
                kind = rng.choice(["comb", "D"])
            else:
                kind = rng.choice(list(KIND_FUSES))
            out = dict(pin=pin, node=node, kind=kind, terms=[t for t in terms if t is not None],
                       drives=rng.random() < 0.7, keep=rng.random() < 0.5, block=len(design["blocks"]) - 1,
                       clock=0, oe2=False)
            if 140 in codes:
                out["clock"] = rng.randrange(4 if 141 in codes else 2)
            elif d["start_flags"][0] & 8:
                out["clock"] = 1
            if 161 in codes:
                out["oe2"] = rng.random() < 0.4
            design["outputs"].append(out)
    # Steering (devices with codes 150 and 151), among the outputs of one
    # block: an output joins its rows to the one before it (flags 1 and 2),
    # gives them to the next (flag 2 only), or, with neither flag, to the
    # output two before it. (giver, taker, how) by the outputs' places in
    # their block.
    if 151 in d["codes"]:
        choices = {2: [[(1, 0, "join")], [(0, 1, "give")]],
                   3: [[(1, 0, "join")], [(0, 1, "give")], [(2, 1, "join")], [(1, 2, "give")],
                       [(2, 0, "two")], [(1, 0, "join"), (2, 0, "two")]]}
        for bi in range(len(d["blocks"])):
            outs = [o for o in design["outputs"] if o["block"] == bi]
            if len(outs) not in choices or rng.random() < 0.35:
                continue
            for giver, taker, how in rng.choice(choices[len(outs)]):
                outs[giver]["steer"] = how
                outs[taker]["terms"] = outs[taker]["terms"] + outs[giver]["terms"]
    # Architecture fuses, one group per output in ascending start row.
    for k, out in enumerate(design["outputs"]):
        base, codes = output_codes(d, k)
        if 130 not in codes:
            out["keep"] = False  # no polarity fuse: the bit stays clear

        def put(code, v):
            if code in codes:
                fuses[base + codes[code]] = "1" if v else "0"
        f110, f111 = (d["kinds"][out["kind"]], 0) if "kinds" in d else KIND_FUSES[out["kind"]]
        put(110, f110)
        put(111, f111)
        put(120, out["kind"] == "comb")
        put(130, out["keep"])
        put(140, out["clock"] & 1)
        put(141, out["clock"] >> 1)
        own_default = dev == "VEXA110" and rng.random() < 0.5  # VEXA110: no steering bit is its own terms
        steer = out.get("steer")
        put(150, steer == "join" or (steer is None and not own_default))
        put(151, steer in ("join", "give"))
        put(160, out["drives"])
        put(161, out["drives"] and out["oe2"])
        if not out["drives"]:
            out["oe2"] = False
    return "".join(fuses), design


def make_design_215(rng):
    d = V215
    fuses = ["1"] * d["fuses"]
    for a in range(197, 219):
        fuses[a] = "0"
    sel = []
    for fl, choices in d["inputs"]:
        if not fl:
            sel.append(choices[0])
            continue
        k = rng.randrange(len(choices))
        for i, a in enumerate(fl):
            fuses[a] = "1" if (k >> i) & 1 else "0"
        sel.append(choices[k])
    design = {"outputs": [], "blocks": []}
    for (pin, node, start, group) in d["mains"]:
        specials = {name: control_row(rng, 3, d["row"]) for name in ("oe", "clock", "reset", "preset")}
        terms = [random_term(rng, 3, d["row"])] + [random_term(rng, 3, d["row"]) if rng.random() < 0.6 else None
                                                     for _ in range(3)]
        rows = [specials["oe"], specials["clock"], specials["reset"], specials["preset"]] + terms
        for j, t in enumerate(rows):
            a = d["first_fuse"] + (start + j) * d["row"]
            fuses[a:a + d["row"]] = row_fuses(t, d["row"])
        kind = rng.choice(list(KIND_FUSES))
        out = dict(pin=pin, node=node, kind=kind, terms=[t for t in terms if t is not None],
                   f160=rng.random() < 0.5, keep=rng.random() < 0.5, f140=rng.random() < 0.5,
                   f141=rng.random() < 0.5, block=len(design["blocks"]))
        # a row of output enable that is not all 0 makes the output drive its pin
        out["drives"] = out["f160"] or specials["oe"] != "GND"
        design["blocks"].append(dict(sel=sel, specials=specials, n_in=3))
        c = d["main_codes"]
        f110, f111 = KIND_FUSES[kind]
        for code, v in ((110, f110), (111, f111), (130, out["keep"]), (150, 1), (160, out["f160"]),
                        (140, out["f140"]), (141, out["f141"])):
            fuses[group + c[code]] = "1" if v else "0"
        # The type-4 partner: named by a note (else unused), its 170 fuse
        # making it an ordinary output, which then has no record to write.
        partner = dict(pin=pin + 1, node=node + 1, named=rng.random() < 0.6, f170=rng.random() < 0.3, rows=[])
        fuses[group + 6] = "1" if partner["f170"] else "0"
        fuses[group + 8] = "1"  # its own terms (150)
        # Its eight rows after the output's: control and product terms of
        # its own, or left all 1. Neither may show in any equation: the
        # partner is written from its node, or not at all.
        if rng.random() < 0.6:
            partner["rows"] = [control_row(rng, 3, d["row"]) for _ in range(4)] + \
                [random_term(rng, 3, d["row"]) if rng.random() < 0.7 else None for _ in range(4)]
            for j, r in enumerate(partner["rows"]):
                a = d["first_fuse"] + (start + 8 + j) * d["row"]
                fuses[a:a + d["row"]] = row_fuses(r, d["row"])
        out["partner"] = partner
        design["outputs"].append(out)
    named = [o["partner"] for o in design["outputs"] if o["partner"]["named"]]
    if named:
        design["notes"] = "N PINS %s*\n" % " ".join("p%d %d" % (p["pin"], p["pin"]) for p in named)
    return "".join(fuses), design


def layouts(dev, fuses, rng, notes=""):
    head = "\x02%s*\n" % dev + notes
    n = len(fuses)

    def csum(fs):
        s = 0
        for k in range(0, len(fs), 8):
            b = 0
            for i, c in enumerate(fs[k:k + 8]):
                if c == "1":
                    b |= 1 << i
            s += b
        return "%04X" % (s & 0xFFFF)

    out = []
    out.append(("one field", head + "F0*\nL0 " + fuses + "*\n"))
    rows = "".join("L%d %s*\n" % (a, fuses[a:a + 6]) for a in range(0, n, 6))
    out.append(("fields of 6, C first", head + "C" + csum(fuses) + "*\nF0*\n" + rows))
    odd = "".join("L%d %s*\n" % (a, fuses[a:a + 11]) for a in range(0, n, 11))
    out.append(("fields of 11", head + "F0*\n" + odd))
    runs = ""
    a = 0
    while a < n:
        if fuses[a] == "0":
            a += 1
            continue
        b = a
        while b < n and fuses[b] == "1":
            b += 1
        runs += "L%d %s*\n" % (a, fuses[a:b])
        a = b
    out.append(("0 runs left out under F0", head + "F0*\n" + (runs or "L0 0*\n")))
    zeros = "".join("L%d 0*\n" % a for a in range(n) if fuses[a] == "0")
    out.append(("1 runs left out under F1", head + "F1*\n" + (zeros or "L0 1*\n")))
    cut = rng.randrange(1, n)
    out.append(("two fields, QF, C first",
                head + "QF%d*\nC%s*\nF0*\nL0 %s*\nN note*\nL%d %s*\n" % (n, csum(fuses), fuses[:cut], cut, fuses[cut:])))
    return [(w, m + "\x03" + "0000") for w, m in out]


# ---- reading the design source ----

def parse(pl2):
    decl = {}
    lines = pl2.split("\n")
    for ln in lines:
        m = re.match(r"(PIN|NODE)\s+(\d+)\s+(\S+)\s*(REG|LAT|COMB)?", ln)
        if m:
            decl[m.group(3)] = (m.group(1), int(m.group(2)), m.group(4) or "")
    eq = pl2[pl2.index("EQUATIONS"):] if "EQUATIONS" in pl2 else ""
    if "SIMULATION" in eq:
        eq = eq[:eq.index("SIMULATION")]
    return decl, eq


def literals(text):
    text = text.strip()
    if text in ("VCC", "GND"):
        return text
    term = []
    for lit in text.split("*"):
        lit = lit.strip()
        neg = lit.startswith("/")
        term.append((lit.lstrip("/"), not neg))
    return term


def records(eq):
    """Head records: name -> dict(op, suffix, slash, terms, lines)."""
    recs = {}
    cur = None
    for ln in eq.split("\n")[1:]:
        if not ln.strip():
            cur = None
            continue
        m = re.match(r"(/?)(\S+?)(\.T)?\s+(:=|\*=| =|=)\s?(.*)$", ln)
        # A head starts in the first column (a type-4 equation of VEXA215
        # has no blank line after it).
        if m and not ln[0].isspace() and "{" not in ln and ".CLKF" not in ln and ".SETF" not in ln \
                and ".RSTF" not in ln and ".TRST" not in ln:
            cur = dict(slash=m.group(1) == "/", suffix=bool(m.group(3)), op=m.group(4).strip() or "=",
                       terms=[m.group(5)], lines=[])
            recs[m.group(2)] = cur
            continue
        if cur is None:
            continue
        s = ln.strip()
        if s.startswith("+"):
            cur["terms"].append(s[1:])
        else:
            cur["lines"].append(ln)
    return recs


def evaluate(terms, env):
    for t in terms:
        if t == "VCC":
            return True
        if t == "GND":
            continue
        if all(env[s] == v for s, v in t):
            return True
    return False


def same_function(got, want):
    names = sorted({s for t in got + want if isinstance(t, list) for s, _ in t})
    for values in itertools.product([False, True], repeat=len(names)):
        env = dict(zip(names, values))
        if evaluate(got, env) != evaluate(want, env):
            return False
    return True


def check(dev, design, pl2, faults, what):
    d = V215 if dev == "VEXA215" else DEVICES[dev]
    decl, eq = parse(pl2)
    by_signal = {}
    for name, (kind, n, attr) in decl.items():
        by_signal[n if kind == "PIN" else n + d["pins"]] = name
    recs = records(eq)

    def term_names(blk, term):
        sel = design["blocks"][blk]["sel"]
        return [(by_signal.get(sel[b], "?%d" % sel[b]), v) for b, v in sorted(term.items())]

    used = set()
    for o in design["outputs"]:
        for t in o["terms"]:
            used.update(design["blocks"][o["block"]]["sel"][b] for b in t)
    for bi, b in enumerate(design["blocks"]):
        for t in b["specials"].values():
            if isinstance(t, dict):
                used.update(b["sel"][i] for i in t)
    for o in design["outputs"]:
        for t in o.get("partner", {}).get("rows", []):
            if isinstance(t, dict):
                used.update(design["blocks"][o["block"]]["sel"][i] for i in t)

    def control(name, key, blk):
        term = design["blocks"][blk]["specials"].get(key)
        return term

    for out in design["outputs"]:
        k = out["kind"]
        if out.get("steer"):
            # its rows went to its neighbour: no equation of its own
            for n in ("O", "R", "L"):
                for sig in (out["pin"], out["node"]):
                    if "%s%d" % (n, sig) in recs:
                        faults.append("%s %s: steered %s%d written" % (dev, what, n, sig))
            continue
        gen = {"comb": "O", "D": "R", "T": "R", "latch": "L"}[k]
        attr = {"comb": "COMB", "D": "REG", "T": "REG", "latch": "LAT"}[k]
        op = {"comb": "=", "D": ":=", "T": ":=", "latch": "*="}[k]
        if out["drives"]:
            name = "%s%d" % (gen, out["pin"])
            if decl.get(name) != ("PIN", out["pin"], attr):
                faults.append("%s %s: pin %d declared %s" % (dev, what, out["pin"], decl.get(name)))
        else:
            # A buried node is declared, and written, only when some term
            # of its device uses it.
            name = "%s%d" % (gen, out["node"])
            if out["node"] not in used:
                if name in recs:
                    faults.append("%s %s: unused buried node %s written" % (dev, what, name))
                continue
        r = recs.get(name)
        if r is None:
            faults.append("%s %s: no equation for %s" % (dev, what, name))
            continue
        if r["op"] != op or r["suffix"] != (k == "T"):
            faults.append("%s %s: %s written %s%s" % (dev, what, name, r["op"], ".T" if r["suffix"] else ""))
        if r["slash"] != (out["drives"] and not out["keep"]):
            faults.append("%s %s: %s polarity" % (dev, what, name))
        got = [literals(t) for t in r["terms"]]
        want = [term_names(out["block"], t) for t in out["terms"]]
        # Each row is written as it stands, so the terms are the design's
        # one for one (small rows easily make different sets of terms the
        # same function).
        rows_as_written = sorted(tuple(x) for x in got if isinstance(x, list)) == sorted(tuple(x) for x in want)
        if not same_function(got, want) or not rows_as_written:
            steering = ["%d %s" % (o["pin"], o["steer"]) for o in design["outputs"] if o.get("steer")]
            faults.append("%s %s: %s terms %s, design %s (steering: %s)" % (dev, what, name, got, want, steering))
        lines = "\n".join(r["lines"])

        def line_of(suffix):
            m = re.search(r"^/?%s\.%s = (.*)$" % (re.escape(name), suffix), lines, re.M)
            return m.group(1) if m else None

        def check_control(suffix, term, absent_for):
            got_line = line_of(suffix)
            if term == absent_for:
                if got_line is not None:
                    faults.append("%s %s: %s.%s should be absent" % (dev, what, name, suffix))
                return
            if got_line is None:
                faults.append("%s %s: %s.%s missing" % (dev, what, name, suffix))
                return
            want_t = ["VCC"] if term is None else ["GND"] if term == "GND" else [term_names(out["block"], term)]
            if not same_function([literals(got_line)], want_t):
                faults.append("%s %s: %s.%s = %s" % (dev, what, name, suffix, got_line))

        if k in ("D", "T", "latch") and dev == "VEXA215":
            if out["f141"]:
                # the clock term, inverted by 140 (the other way when latched)
                inv = out["f140"] != (k == "latch")
                term = design["blocks"][out["block"]]["specials"]["clock"]
                m = re.search(r"^(/?)%s\.CLKF = (.*)$" % re.escape(name), lines, re.M)
                if not m or (m.group(1) == "/") != inv:
                    faults.append("%s %s: %s clock term line in %r" % (dev, what, name, r["lines"]))
                else:
                    want_t = ["VCC"] if term is None else ["GND"] if term == "GND" else [term_names(out["block"], term)]
                    if not same_function([literals(m.group(2))], want_t):
                        faults.append("%s %s: %s.CLKF = %s" % (dev, what, name, m.group(2)))
            else:
                inv = (out["f140"] and k != "latch") or (not out["f140"] and k == "latch")
                want_line = "%s.CLKF =  %s%s" % (name, "/" if inv else "", by_signal.get(1, ""))
                if want_line not in r["lines"]:
                    faults.append("%s %s: %s clock line, want %r in %r" % (dev, what, name, want_line, r["lines"]))
        elif k in ("D", "T", "latch"):
            clk = d["clocks"][out["clock"]] if out["clock"] < len(d["clocks"]) else None
            clk_name = by_signal.get(clk, "") if clk else ""
            want_line = "%s%s.CLKF =  %s" % ("/" if k == "latch" else "", name, clk_name)
            if want_line not in r["lines"]:
                faults.append("%s %s: %s clock line, want %r in %r" % (dev, what, name, want_line, r["lines"]))
            blk = out["block"]
            check_control("SETF", control(name, "preset", blk), "GND")
            check_control("RSTF", control(name, "reset", blk), "GND")
        if out["drives"]:
            check_control("TRST", control(name, "oe2" if out.get("oe2") else "oe", out["block"]), None)
        partner = out.get("partner")
        if partner:
            pname = "p%d" % partner["pin"]
            written = partner["named"] and not partner["f170"]
            # registered from its own 110 fuse; its node is an input of the design
            want = "%-6s:=  I%d" % (pname, partner["node"])
            has_eq = any(ln == want for ln in eq.split("\n"))
            if has_eq != written:
                faults.append("%s %s: partner %s equation %s" % (dev, what, pname, "missing" if written else "written"))
            # Nothing else is written under the partner's pin or node.
            others = [n for n in recs if (n == pname and not written) or
                      re.fullmatch(r"[ORL](%d|%d)" % (partner["pin"], partner["node"]), n)]
            if others:
                faults.append("%s %s: partner %s written as %s" % (dev, what, pname, others))
            if written and "%s.CLKF = %s" % (pname, by_signal.get(1, "")) not in eq.split("\n"):
                faults.append("%s %s: partner %s clock line" % (dev, what, pname))
            ipair = re.search(r"^PIN\s+%d\s.*IPAIR (\S+)" % out["pin"], pl2, re.M)
            if out["drives"] and bool(ipair) != (partner["named"] and not partner["f170"]):
                faults.append("%s %s: IPAIR of pin %d" % (dev, what, out["pin"]))


def main():
    exe, sample, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    faults = []
    rng = random.Random(20261226)
    work = tempfile.mkdtemp(prefix="unburnx_e2e_")
    # The rule devices' installation: the sample's message file and the
    # fixture database.
    rules = os.path.join(work, "rules")
    os.makedirs(os.path.join(rules, "dat"))
    shutil.copy(os.path.join(sample, "dat", "UNBURNX.MSG"), os.path.join(rules, "dat"))
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "unburnx-rule-devices.pdf"),
                os.path.join(rules, "dat", "UNBURNX.PDF"))
    runs = 0
    for dev in list(DEVICES) + ["VEXA215"]:
        for n in range(count):
            fuses, design = make_design_215(rng) if dev == "VEXA215" else make_design(dev, rng)
            first_eq = None
            for what, text in layouts(dev, fuses, rng, design.get("notes", "")):
                path = os.path.join(work, "m.jed")
                with open(path, "w", newline="") as f:
                    f.write(text)
                pl2 = os.path.join(work, "m.pl2")
                if os.path.exists(pl2):
                    os.remove(pl2)
                env = dict(os.environ, KAVRIN=rules if DEVICES.get(dev, {}).get("install") else sample)
                p = subprocess.run([exe, "m.jed"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)
                runs += 1
                tag = "design %d, %s" % (n, what)
                if p.returncode != 0:
                    faults.append("%s %s: exit %d\n%s" % (dev, tag, p.returncode, p.stdout.decode(errors="replace")))
                    continue
                with open(pl2) as f:
                    text_out = f.read()
                _, eq = parse(text_out)
                if first_eq is None:
                    first_eq = eq
                    check(dev, design, text_out, faults, tag)
                elif eq != first_eq:
                    faults.append("%s %s: EQUATIONS differ from the first layout's" % (dev, tag))
    for f in faults[:40]:
        print(f)
    print("%d runs, %d faults" % (runs, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
