#!/usr/bin/env python3
"""unburnx's benchmark (not a test).

Writes a device entry near the format's 16-bit limits into a temporary
installation (by default about 30000 fuses: blocks of 56 rows of 52 fuses,
26 switch inputs each, up to 130 outputs), a valid map for it with random
terms, then disassembles it and rewrites it, printing the time and the peak
memory of each run.

    scripts/bench-unburnx.py [--fuses N] [--unburnx PATH]
"""
import argparse
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

ROW = 52          # fuses per row: 26 inputs, true and complement columns
INPUTS = 26
OUTS = 13         # outputs per block, each `terms` rows after 4 special rows
BLOCKS = 6        # 78 outputs and their nodes keep every signal below 215
CODES = (110, 111, 130, 150, 160)


def w16(value):
    """A number as the database holds it: 16-bit signed, so addresses from
    32768 on are written as their negative twins."""
    return value - 65536 if value > 32767 else value


def device(blocks, terms):
    """The database text and the layout of a device of `blocks` blocks."""
    ROWS = 4 + OUTS * terms
    pins = 100
    lines = ["1", "VEXABIG 2 %d 0 %d 0 %d 0 0" % (pins, ROW, len(CODES)), "VEXABIG benchmark block"]
    out_pins = list(range(1, 1 + blocks * OUTS))
    nodes = [pins + 2 + i for i in range(len(out_pins))]
    inputs = list(range(1 + blocks * OUTS, pins + 1))
    lines.append("1000 1 %d %s" % (len(inputs), " ".join(map(str, inputs))))
    lines.append("2 %d %s" % (len(out_pins), " ".join(map(str, out_pins))))
    lines.append("3 %d %s" % (len(nodes), " ".join(map(str, nodes[:len(out_pins)]))))
    lines.append("7 1 %d -9" % inputs[0])
    plb_fuses = INPUTS * 2
    fuse = 0
    plb = ["3000 %d" % blocks]
    for b in range(blocks):
        plb.append("%d %d %d %d %d" % (b + 1, INPUTS, plb_fuses, w16(fuse), w16(fuse + plb_fuses - 1)))
        for i in range(INPUTS):
            choices = [inputs[(b + i + k) % len(inputs)] for k in range(3)] + [nodes[(b * OUTS + i) % len(nodes)]]
            plb.append("%d %d 2 %d 4 %s" % (i, 2 * i, w16(fuse + 2 * i), " ".join(map(str, choices))))
        fuse += plb_fuses
    plb.append("-9")
    lines += plb
    pterm = ["2000 %d" % blocks]
    block_first = []
    for b in range(blocks):
        first_row = b * ROWS
        block_first.append(fuse)
        pterm.append("%d %d %d %d %d %d" % (b + 1, ROWS, first_row, ROWS - 4, first_row + 4, w16(fuse)))
        outs = []
        for k in range(OUTS):
            outs.append("%d %d %d" % (out_pins[b * OUTS + k], terms, first_row + 4 + terms * k))
        pterm.append("900 %d %s" % (OUTS, " ".join(outs)))
        group = " ".join(str(p) for p in out_pins[b * OUTS:(b + 1) * OUTS])
        for code, row in ((10, 0), (20, 1), (30, 2)):
            pterm.append("%d %d %d %s" % (code, first_row + row, OUTS, group))
        pterm.append("-1")
        fuse += ROWS * ROW
    pterm.append("-9")
    lines += pterm
    arch = fuse
    lines.append("4000")
    for c, code in enumerate(CODES):
        pairs = " ".join("%d %d" % (w16(arch + len(CODES) * k + c), p) for k, p in enumerate(out_pins))
        lines.append("%d %d %s" % (code, len(out_pins), pairs))
    lines += ["-9", "-99", ""]
    total = arch + len(CODES) * len(out_pins)
    return "\n".join(lines), total, arch, len(out_pins), pins


def fuse_map(total, arch, outputs, pins, rng):
    fuses = [rng.choice("01") for _ in range(arch)]
    for k in range(outputs):
        fuses += [rng.choice("01"), rng.choice("01"), rng.choice("01"), "1", rng.choice("01")]
    assert len(fuses) == total
    text = "".join(fuses)
    body = ["\x02VEXABIG*", "QF%d*" % total, "QP%d*" % pins, "F0*"]
    for a in range(0, total, 64):
        body.append("L%d %s*" % (a, text[a:a + 64]))
    body.append("V0001 " + "X" * pins + "*")
    return "\n".join(body) + "\n\x03" + "0000"


def timed(cmd, cwd, env):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    elapsed = time.perf_counter() - start
    return os.waitstatus_to_exitcode(status), elapsed, usage.ru_maxrss


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("--fuses", type=int, default=30000)
    ap.add_argument("--unburnx", default=os.path.join(top, "build", "unburnx", "unburnx"))
    args = ap.parse_args()
    # Rows per output from the wanted count; the count stays within 16 bits.
    per_block = args.fuses / BLOCKS - INPUTS * 2 - OUTS * len(CODES)
    terms = max(1, min(15, round((per_block / ROW - 4) / OUTS)))
    text, total, arch, outputs, pins = device(BLOCKS, terms)
    rng = random.Random(7)
    work = tempfile.mkdtemp(prefix="bench-unburnx-")
    try:
        dat = os.path.join(work, "inst", "dat")
        os.makedirs(dat)
        shutil.copy(os.path.join(top, "sample", "kavrin", "dat", "UNBURNX.MSG"), dat)
        with open(os.path.join(dat, "UNBURNX.PDF"), "w") as f:
            f.write(text)
        with open(os.path.join(work, "big.jed"), "w") as f:
            f.write(fuse_map(total, arch, outputs, pins, rng))
        env = dict(os.environ, KAVRIN=os.path.join(work, "inst"))
        print("device: %d blocks, %d outputs of %d terms, %d fuses" % (BLOCKS, outputs, terms, total))
        for what, cmd in (("disassemble", [args.unburnx, "big.jed"]), ("rewrite", [args.unburnx, "big.jed", "-jdm"])):
            code, elapsed, peak = timed(cmd, work, env)
            print("%-12s exit %d  %.3f s  peak %d KB" % (what, code, elapsed, peak))
            if code != 0:
                return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
