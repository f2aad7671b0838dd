#!/usr/bin/env python3
"""Benchmark of placer: generates a parse tree of N declared signals
(default 20,000) and 224 equations over them on the sample installation's
largest device, runs placer on it in a scratch directory and prints the
run's time and peak memory."""
import argparse
import os
import random
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

top = Path(__file__).resolve().parent.parent


def design(symbols, equations, seed):
    rnd = random.Random(seed)
    names = [f"S{i}" for i in range(symbols)]
    out = ["BENCH.ZLM     NNNNNN", "1 223", "1  85  Generated benchmark design", "1  86", "1  87", "1  88", "1  89",
           "1  90", "-2  -2", "1  60", "2  1  BENCH", "2  232  84"]
    out += [f"2  1  {n}" for n in names]
    out += ["-3  -3", "3  65"]
    for e in range(equations):
        out += ["3  24", f"4  1  {names[e]}"]
        terms = rnd.randint(1, 6)
        # A right-leaning sum of products of two literals each.
        for t in range(terms):
            lvl = 4 + t
            if t < terms - 1:
                out.append(f"{lvl}  16")
                lvl += 1
            a, b = rnd.sample(names, 2)
            out += [f"{lvl}  17", f"{lvl + 1}  1  {a}", f"{lvl + 1}  18", f"{lvl + 2}  1  {b}"]
    out += ["-5  -5", "-9  -9"]
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--symbols", type=int, default=20000)
    ap.add_argument("--equations", type=int, default=224)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--placer", default=str(Path(os.environ.get("BUILD_DIR", top / "build")) / "placer" / "placer"))
    args = ap.parse_args()
    if args.equations > args.symbols:
        sys.exit("bench-placer: more equations than symbols")
    with tempfile.TemporaryDirectory() as work:
        tre = Path(work) / "KAVRIN2.TRE"
        tre.write_text(design(args.symbols, args.equations, args.seed))
        env = dict(os.environ, KAVRIN=str(top / "sample" / "kavrin"))
        start = time.perf_counter()
        p = subprocess.run([args.placer, "-Q", "KAVRIN2.TRE"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
        elapsed = time.perf_counter() - start
        peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        report = Path(work) / "BENCH.Rpt"
        size = report.stat().st_size if report.exists() else 0
    print(f"placer: {args.symbols} symbols, {args.equations} equations")
    print(f"exit code {p.returncode}, report {size} bytes")
    print(f"time {elapsed:.3f} s, peak memory {peak_kib / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
