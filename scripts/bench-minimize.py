#!/usr/bin/env python3
"""Benchmark of the whole MINIMIZE step on a generated design.

Writes a design of some hundreds of equations (random sums of products
over sixteen inputs, on the MAXIDIE128 device of the sample installation),
runs condense tre pla -min, the minimizer on every group and condense pla
tre -min, and prints the time and peak memory of each stage.

usage: bench-minimize.py [--equations N] [--seed S] [--build DIR]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def design(equations, rng):
    pins, nodes = 84, 128
    lines = ["BENCH     NNNNNX", "1 223"] + [f"1 {t}" for t in range(85, 91)] + [
        "-2 -2", "1 60", "2 1  BENCH", f"2 272  {pins}"]
    outputs = []
    for i in range(1, pins + nodes + 1):
        if i <= 16:
            lines.append(f"2 1  I{i}")
        elif i == 42:
            lines.append("2 75")
        elif i == 84:
            lines.append("2 74")
        elif len(outputs) < equations:
            name = f"O{len(outputs) + 1}"
            outputs.append(name)
            lines += [f"2 1  {name}", "3 24"]
        else:
            lines.append("2 73")
    lines += ["-3 -3", "3 65"]
    for name in outputs:
        terms = []
        for _ in range(rng.randint(3, 8)):
            picked = rng.sample(range(1, 17), rng.randint(2, 6))
            terms.append([(p, rng.random() < 0.5) for p in picked])

        def product(term, level):
            out, lit = [], term[0]
            if len(term) == 1:
                p, inv = lit
                return [f"{level} 18", f"{level + 1} 1  I{p}"] if inv else [f"{level} 1  I{p}"]
            out.append(f"{level} 17")
            out += product([lit], level + 1)
            out += product(term[1:], level + 1)
            return out

        def total(ts, level):
            if len(ts) == 1:
                return product(ts[0], level)
            return [f"{level} 16"] + product(ts[0], level + 1) + total(ts[1:], level + 1)

        lines += ["3 24", f"4 1  {name}"] + total(terms, 4)
    lines += ["-5 -5", "-9 -9"]
    return "\n".join(lines) + "\n"


def timed(cmd, cwd, env):
    """Wall time and peak resident memory (KB) of one stage."""
    wrapped = ["/usr/bin/time", "-f", "%M"] + cmd if os.path.exists("/usr/bin/time") else cmd
    start = time.perf_counter()
    run = subprocess.run(wrapped, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if run.returncode not in (0, 2):
        sys.exit(f"{' '.join(cmd)} failed with {run.returncode}:\n{run.stdout}{run.stderr}")
    lines = run.stderr.strip().splitlines()
    peak = lines[-1] if wrapped is not cmd and lines else "?"
    return seconds, peak, run.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--equations", type=int, default=190)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--build", default=os.path.join(TOP, "build"))
    args = ap.parse_args()
    condense = os.path.join(args.build, "condense", "condense")
    espresso = os.path.join(args.build, "tools", "espresso", "espresso")
    rng = random.Random(args.seed)
    env = dict(os.environ, KAVRIN=os.path.join(TOP, "sample", "kavrin"))
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "KAVRIN2.TRE"), "w") as f:
            f.write(design(args.equations, rng))
        stages = [("condense tre pla -min", [condense, "tre", "pla", "-min", "-auxo", "KAVRIN2.aux"])]
        if os.path.exists(espresso):
            stages.append(("minimizer on every group", [sys.executable,
                           os.path.join(TOP, "tests", "tools", "espresso", "run-groups.py"),
                           "--espresso", espresso, "KAVRIN2.PLA"]))
        stages.append(("condense pla tre -min", [condense, "pla", "tre", "-min", "-auxi", "KAVRIN2.aux"]))
        print(f"design: {args.equations} equations, seed {args.seed}")
        for label, cmd in stages:
            seconds, peak_kb, out = timed(cmd, work, env)
            summary = [l.strip() for l in out.splitlines() if "Maximum memory" in l]
            extra = f"  ({summary[0]})" if summary else ""
            print(f"{label:28s} {seconds:8.3f} s   peak RSS {peak_kb} KB{extra}")


if __name__ == "__main__":
    main()
