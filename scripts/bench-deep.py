#!/usr/bin/env python3
"""Benchmark of condense on deep expressions: time against depth.

Writes a parse tree for KVL18V8 whose one equation is a chain nested DEPTH
deep, Y2 = s0 op (s1 op (... op A)) with s the signals A, B, C, D in turn,
for the exclusive-or (14), AND (17) and OR (16) operators, and an
inversion chain /(/(.../A)), then times condense tre pla on each (best of
three runs) and prints one line per depth and kind.

usage: bench-deep.py [--depths 500,1000,2000,4000] [--build DIR]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

HEAD = ("DEMO     NNNNNX\n1 223\n1  85\n1  86\n1  87\n1  88\n1  89\n1  90\n-2  -2\n1  60\n2  1  DEMO\n"
        "2  201  20\n2  1  A\n2  1  B\n2  1  C\n2  1  D\n" + "2  73\n" * 5 + "2  75\n" + "2  73\n" * 6 +
        "2  1  Q0\n3  10\n2  18\n3  1  Y1\n4  24\n2  1  Y2\n3  24\n2  74\n-3  -3\n")


def chain(depth, op):
    lines = ["3  65", "3  24", "4  1  Y2"]
    level = 4
    for i in range(depth):
        if op == 18:
            lines.append(f"{level}  18")
        else:
            lines.append(f"{level}  {op}")
            lines.append(f"{level + 1}  1  {'ABCD'[i % 4]}")
        level += 1
    lines.append(f"{level}  1  A")
    return HEAD + "\n".join(lines + ["-5  -5", "-9  -9"]) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--depths", default="500,1000,2000,4000")
    ap.add_argument("--build", default=os.path.join(TOP, "build"))
    args = ap.parse_args()
    exe = os.path.join(args.build, "condense", "condense")
    env = dict(os.environ, KAVRIN=os.path.join(TOP, "sample", "kavrin"))
    kinds = [("xor", 14), ("and", 17), ("or", 16), ("not", 18)]
    print(f"{'kind':5} {'depth':>6} {'records':>8} {'seconds':>8}")
    with tempfile.TemporaryDirectory() as work:
        for name, op in kinds:
            for depth in [int(d) for d in args.depths.split(",")]:
                # Two records a level for the binary chains, one for the
                # inversions; a section holds at most 8189.
                d = depth * 2 if op == 18 else depth
                records = d + 3 if op == 18 else 2 * d + 3
                if records > 8189:
                    continue
                with open(os.path.join(work, "KAVRIN2.TRE"), "w") as f:
                    f.write(chain(d, op))
                best = None
                for _ in range(3):
                    start = time.perf_counter()
                    r = subprocess.run([exe, "tre", "pla"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    took = time.perf_counter() - start
                    if r.returncode != 0:
                        sys.exit(f"condense failed on {name} {d}: exit {r.returncode}")
                    best = took if best is None else min(best, took)
                print(f"{name:5} {d:6} {records:8} {best:8.3f}")


if __name__ == "__main__":
    main()
