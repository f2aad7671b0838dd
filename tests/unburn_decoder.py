#!/usr/bin/env python3
"""Checks unburn's equations against the devices' datasheet fuse layouts.

Seeded random valid fuse maps of the real devices (16V8 and 20V8 in each
mode, the 22V10 of both fuse counts, 16L8, 16R4, 16R6, 16R8; some written
with F1 and their default fuses left out) are decoded here, from the
layouts alone, into the function of every output pin: registered or
combinatorial, its polarity, its product terms and its output enable. unburn
disassembles the same map; its design source is parsed and every output's
terms are compared as sets of product terms over the pins (terms that hold a
signal and its complement are false and drop out on both sides).

usage: unburn_decoder.py <unburn> <KAVRIN dir> [maps per device]
"""
import os
import random
import re
import subprocess
import sys
import tempfile

# ---- the datasheet layouts ----

def pairs_to_columns(pins):
    """Column pairs in order: pins[k] has its true column 2k, its complement 2k+1."""
    return {2 * k: p for k, p in enumerate(pins) if p}


GAL16_REG = [2, 19, 3, 18, 4, 17, 5, 16, 6, 15, 7, 14, 8, 13, 9, 12]
GAL16_COMPLEX = [2, 1, 3, 18, 4, 17, 5, 16, 6, 15, 7, 14, 8, 13, 9, 11]
GAL16_SIMPLE = [2, 1, 3, 19, 4, 18, 5, 17, 6, 14, 7, 13, 8, 12, 9, 11]
GAL20_REG = [2, 23, 3, 22, 4, 21, 5, 20, 6, 19, 7, 18, 8, 17, 9, 16, 10, 15, 11, 14]
GAL20_COMPLEX = [2, 23, 3, 1, 4, 21, 5, 20, 6, 19, 7, 18, 8, 17, 9, 16, 10, 13, 11, 14]
GAL20_SIMPLE = [2, 1, 3, 23, 4, 22, 5, 21, 6, 20, 7, 17, 8, 16, 9, 15, 10, 14, 11, 13]


class Device:
    """name, pins, cols, fuse count, and a function that decodes a fuse list."""


def gal(name, cols, outs, xor0, ac10, ptd0, syn, ac0, sig0, mode, reg_cols, cx_cols, simple_cols):
    d = Device()
    d.name, d.cols, d.outs, d.mode = name, cols, outs, mode
    d.count = ac0 + 1
    d.rows = 64

    def build(rng):
        f = [rng.choice((0, 1)) for _ in range(d.count)]
        random_array(rng, f, 64, cols)
        for r in range(64):
            f[ptd0 + r] = 1
        f[syn], f[ac0] = {"reg": (0, 1), "simple": (1, 0), "complex": (1, 1)}[mode]
        if mode == "complex":
            for n in range(8):
                f[ac10 + n] = 1
        return f

    def decode(f):
        colmap = pairs_to_columns({"reg": reg_cols, "simple": simple_cols, "complex": cx_cols}[mode])
        res = {}
        for n, pin in enumerate(outs):
            top = 8 * n
            high = f[xor0 + n] == 1
            ac1 = f[ac10 + n]
            if mode == "reg" and ac1 == 0:
                res[pin] = dict(kind="reg", high=high, terms=terms(f, range(top, top + 8), cols, colmap), oe=None)
            elif mode == "simple":
                if ac1 == 1:
                    res[pin] = dict(kind="none")
                else:
                    res[pin] = dict(kind="comb", high=high, terms=terms(f, range(top, top + 8), cols, colmap), oe=None)
            else:
                res[pin] = dict(kind="comb", high=high, terms=terms(f, range(top + 1, top + 8), cols, colmap),
                                oe=terms(f, [top], cols, colmap))
        return res, {}

    d.build, d.decode = build, decode
    return d


def pal(name, registered, cols_pins):
    d = Device()
    d.name, d.cols, d.count, d.rows = name, 32, 2048, 64
    outs = [19, 18, 17, 16, 15, 14, 13, 12]

    def build(rng):
        f = [0] * 2048
        random_array(rng, f, 64, 32)
        return f

    def decode(f):
        colmap = pairs_to_columns(cols_pins)
        res = {}
        for n, pin in enumerate(outs):
            top = 8 * n
            if pin in registered:
                res[pin] = dict(kind="reg", high=False, terms=terms(f, range(top, top + 8), 32, colmap), oe=None)
            else:
                res[pin] = dict(kind="comb", high=False, terms=terms(f, range(top + 1, top + 8), 32, colmap),
                                oe=terms(f, [top], 32, colmap))
        return res, {}

    d.build, d.decode = build, decode
    return d


def v22v10(count):
    d = Device()
    d.name, d.cols, d.count, d.rows = "22V10", 44, count, 132
    sizes = [8, 10, 12, 14, 16, 16, 14, 12, 10, 8]

    def build(rng):
        f = [rng.choice((0, 1)) for _ in range(count)]
        random_array(rng, f, 132, 44)
        return f

    def decode(f):
        res = {}
        colmap = {}
        for k in range(1, 12):
            colmap[4 * (k - 1)] = k
        colmap[42] = 13
        flip = {}
        for j in range(10):
            pin = 23 - j
            colmap[4 * j + 2] = pin
            registered = f[5809 + 2 * j] == 0
            flip[pin] = registered and f[5808 + 2 * j] == 1   # feedback /Q while the pin shows Q
        row = 1
        for j, n in enumerate(sizes):
            pin = 23 - j
            registered = f[5809 + 2 * j] == 0
            res[pin] = dict(kind="reg" if registered else "comb", high=f[5808 + 2 * j] == 1,
                            terms=terms(f, range(row + 1, row + 1 + n), 44, colmap, flip),
                            oe=terms(f, [row], 44, colmap, flip))
            row += n + 1
        extra = dict(RSTF=terms(f, [0], 44, colmap, flip), SETF=terms(f, [131], 44, colmap, flip))
        return res, extra

    d.build, d.decode = build, decode
    return d


def random_array(rng, f, rows, cols):
    for r in range(rows):
        u = rng.random()
        if u < 0.3:
            bits = [0] * cols          # unused term
        elif u < 0.38:
            bits = [1] * cols          # always true
        else:
            bits = [1] * cols
            for _ in range(rng.randint(1, 9)):
                bits[rng.randrange(cols)] = 0
        f[r * cols:(r + 1) * cols] = bits


def terms(f, rows, cols, colmap, flip=None):
    """The product terms of rows: a fuse 0 connects its column's literal."""
    flip = flip or {}
    out = set()
    for r in rows:
        lits, dead = set(), False
        for c in range(cols):
            if f[r * cols + c] != 0:
                continue
            pin = colmap.get(c - (c % 2))
            if pin is None:
                continue
            positive = (c % 2 == 0) != flip.get(pin, False)
            if (pin, not positive) in lits:
                dead = True
            lits.add((pin, positive))
        if not dead:
            out.add(frozenset(lits))
    return out


def devices():
    ds = []
    for mode in ("reg", "simple", "complex"):
        ds.append(gal("16V8", 32, [19, 18, 17, 16, 15, 14, 13, 12], 2048, 2120, 2128, 2192, 2193, 2056, mode,
                      GAL16_REG, GAL16_COMPLEX, GAL16_SIMPLE))
        ds.append(gal("20V8", 40, [22, 21, 20, 19, 18, 17, 16, 15], 2560, 2632, 2640, 2704, 2705, 2568, mode,
                      GAL20_REG, GAL20_COMPLEX, GAL20_SIMPLE))
    ds.append(v22v10(5828))
    ds.append(v22v10(5892))
    ds.append(pal("16L8", [], GAL16_COMPLEX))
    ds.append(pal("16R4", [17, 16, 15, 14], GAL16_REG))
    ds.append(pal("16R6", [18, 17, 16, 15, 14, 13], GAL16_REG))
    ds.append(pal("16R8", [19, 18, 17, 16, 15, 14, 13, 12], GAL16_REG))
    return ds


# ---- writing a map ----

def write_map(f, cols, default, rng):
    out = ["\x02map of the decoder test*\n"]
    if default is not None:
        out.append(f"F{default}*\n")
    out.append(f"QF{len(f)}*\n")
    step = cols
    for a in range(0, len(f), step):
        chunk = f[a:a + step]
        if default is not None and all(b == default for b in chunk):
            continue   # left to the default
        out.append(f"L{a:05d} " + "".join(map(str, chunk)) + "*\n")
    out.append("\x030000")
    return "".join(out)


# ---- reading unburn's design source ----

HEAD = re.compile(r"^( /|  |)([A-Za-z_][A-Za-z0-9_]*)(\.[A-Z0-9]+|\.T )?\s*(:=|\*=|=)(.*)$")


def parse_pl2(text):
    names, eqs = {}, []
    lines = text.split("\n")
    i = 0
    for i, line in enumerate(lines):
        m = re.match(r"^(PIN|NODE) (\d+) (\S+)", line)
        if m and m.group(1) == "PIN":
            names[m.group(3)] = int(m.group(2))
        if line == "EQUATIONS":
            break
    cur = None
    for line in lines[i + 1:]:
        if line.strip() == "":
            cur = None
            continue
        m = HEAD.match(line)
        if m:
            cur = dict(mark=m.group(1), name=m.group(2), suffix=(m.group(3) or "").strip(), op=m.group(4),
                       body=m.group(5))
            eqs.append(cur)
        elif cur is not None:
            cur["body"] += " " + line
    return names, eqs


def body_terms(body, names):
    out = set()
    for term in body.split("+"):
        lits, dead = set(), False
        toks = [t.strip() for t in term.split("*") if t.strip()]
        if toks == ["GND"]:
            continue
        for t in toks:
            if t == "VCC":
                continue
            positive = not t.startswith("/")
            pin = names[t.lstrip("/")]
            if (pin, not positive) in lits:
                dead = True
            lits.add((pin, positive))
        if not dead:
            out.add(frozenset(lits))
    return out


CHECKED = {"outputs": 0, "terms": 0, "enables": 0}


def compare(dev, f, names, eqs):
    exp, extra = dev.decode(f)
    for want in exp.values():
        if want["kind"] != "none":
            CHECKED["outputs"] += 1
            CHECKED["terms"] += len(want["terms"])
            CHECKED["enables"] += want["oe"] is not None
    faults = []
    by_pin = {}
    for e in eqs:
        pin = names.get(e["name"])
        by_pin.setdefault((pin, e["suffix"]), []).append(e)
    for pin, want in exp.items():
        main = by_pin.get((pin, ""), [])
        trst = by_pin.get((pin, ".TRST"), [])
        if want["kind"] == "none":
            if main:
                faults.append(f"pin {pin}: an input, yet an equation is written")
            continue
        got_terms = body_terms(main[0]["body"], names) if main else set()
        if got_terms != want["terms"]:
            faults.append(f"pin {pin}: terms {sorted(map(sorted, got_terms))} != {sorted(map(sorted, want['terms']))}")
        if main:
            op = main[0]["op"]
            if (op == ":=") != (want["kind"] == "reg"):
                faults.append(f"pin {pin}: operator {op} for a {want['kind']} output")
            if (main[0]["mark"] == " /") == want["high"]:
                faults.append(f"pin {pin}: polarity mark {main[0]['mark']!r}, active high {want['high']}")
        if want["oe"] is None:
            if trst:
                faults.append(f"pin {pin}: output enable written for an output without one")
        elif main or trst:
            got_oe = body_terms(trst[0]["body"], names) if trst else None
            if got_oe is None:
                faults.append(f"pin {pin}: no output enable")
            elif got_oe != want["oe"]:
                faults.append(f"pin {pin}: enable {got_oe} != {want['oe']}")
    for suffix, want in extra.items():
        got = [e for e in eqs if e["suffix"] == "." + suffix]
        got_terms = body_terms(got[0]["body"], names) if got else set()
        if got_terms != want:
            faults.append(f".{suffix}: {got_terms} != {want}")
    return faults


def main():
    exe, kavrin = sys.argv[1], sys.argv[2]
    per = int(sys.argv[3]) if len(sys.argv) > 3 else 12
    rng = random.Random(20261226)
    env = dict(os.environ, KAVRIN=kavrin)
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for dev in devices():
            for k in range(per):
                f = dev.build(rng)
                default = (None, 0, 1)[k % 3]
                text = write_map(f, dev.cols, default, rng)
                path = os.path.join(tmp, "m.jed")
                with open(path, "w", newline="") as fh:
                    fh.write(text)
                p = subprocess.run([exe, "m.jed", "-dev", dev.name], cwd=tmp, env=env, capture_output=True, text=True,
                                   timeout=60)
                label = f"{dev.name} {getattr(dev, 'mode', '')} {dev.count} map {k}"
                if p.returncode != 0 or "ERROR  " in p.stdout:
                    print(f"{label}: unburn failed ({p.returncode})\n{p.stdout}")
                    failures += 1
                    continue
                with open(os.path.join(tmp, "m.pl2")) as fh:
                    pl2 = fh.read()
                names, eqs = parse_pl2(pl2)
                faults = compare(dev, f, names, eqs)
                if faults:
                    failures += 1
                    print(f"{label}:")
                    for x in faults[:6]:
                        print("  " + x)
                    with open(os.path.join(tmp, f"fail-{failures}.jed"), "w") as fh:
                        fh.write(text)
    print(f"{failures} failing maps; checked {CHECKED['outputs']} outputs, {CHECKED['terms']} terms, "
          f"{CHECKED['enables']} enables")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
