#!/usr/bin/env python3
"""Benchmark of unburn (not a test): disassembles and rewrites the real maps
of the corpus and N generated valid maps of each real device and mode, and
prints for each set the time and the peak memory of one run. Where jedutil
(Debian package mame-tools) is installed, its -view runs on the same maps as
a reference.

usage: scripts/bench-unburn.py [--maps N] [--build DIR] [--corpus DIR]
"""
import argparse
import os
import random
import shutil
import sys
import tempfile
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests"))
import unburn_decoder as dec  # noqa: E402

JEDUTIL_NAMES = {"16V8": "GAL16V8", "20V8": "GAL20V8", "22V10": "GAL22V10", "16L8": "PAL16L8",
                 "16R4": "PAL16R4", "16R6": "PAL16R6", "16R8": "PAL16R8"}


def run_set(label, jobs, cwd, env):
    """jobs: (argv) lists; returns (seconds, peak KiB)."""
    peak = 0
    start = time.perf_counter()
    devnull = os.open(os.devnull, os.O_RDWR)
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    here = os.getcwd()
    os.chdir(cwd)
    try:
        for argv in jobs:
            pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
            os.waitpid(pid, 0)
        seconds = time.perf_counter() - start
        # The peak resident size, through GNU time on the first 50 runs (a
        # child of this process would count this process's pages too).
        gnu_time = shutil.which("time") if os.path.exists("/usr/bin/time") else None
        for argv in jobs[:50] if gnu_time else []:
            out = os.path.join(cwd, "maxrss.txt")
            pid = os.posix_spawn("/usr/bin/time", ["/usr/bin/time", "-f", "%M", "-o", out] + argv, env,
                                 file_actions=actions)
            os.waitpid(pid, 0)
            with open(out) as fh:
                peak = max(peak, int(fh.read().split()[-1]))
    finally:
        os.chdir(here)
        os.close(devnull)
    print(f"{label:34s} {len(jobs):6d} runs {seconds:8.2f} s {1000 * seconds / max(1, len(jobs)):7.2f} ms/run "
          f"peak {peak:7d} KiB")
    return seconds, peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--maps", type=int, default=2000)
    ap.add_argument("--build", default=os.path.join(top, "build"))
    ap.add_argument("--corpus", default=os.environ.get("KAVRIN_JEDEC_CORPUS", "/work/shared/corpus/jedec"))
    a = ap.parse_args()
    exe = os.path.join(a.build, "unburn", "unburn")
    env = dict(os.environ, KAVRIN=os.path.join(top, "sample", "kavrin"))
    jedutil = shutil.which("jedutil")
    rng = random.Random(1)
    with tempfile.TemporaryDirectory() as tmp:
        sets = []
        if os.path.isdir(a.corpus):
            maps = []
            for name in sorted(os.listdir(a.corpus)):
                if not name.lower().endswith(".jed"):
                    continue
                data = open(os.path.join(a.corpus, name), "rb").read()
                device = dec_device(data)
                local = f"c{len(maps)}.jed"
                shutil.copy(os.path.join(a.corpus, name), os.path.join(tmp, local))
                maps.append((local, device))
            sets.append(("corpus", maps))
        for d in dec.devices():
            maps = []
            for k in range(a.maps):
                f = d.build(rng)
                name = f"g{len(sets)}_{k}.jed"
                with open(os.path.join(tmp, name), "w", newline="") as fh:
                    fh.write(dec.write_map(f, d.cols, (None, 0, 1)[k % 3], rng))
                maps.append((name, d.name))
            sets.append((f"{d.name} {getattr(d, 'mode', '')} {d.count}", maps))
        print(f"unburn: {exe}")
        for label, maps in sets:
            run_set(label + " disassemble", [[exe, m, "-dev", dv] for m, dv in maps], tmp, env)
            run_set(label + " rewrite", [[exe, m, "-dev", dv, "-jdm"] for m, dv in maps], tmp, env)
            if jedutil:
                run_set(label + " jedutil -view", [[jedutil, "-view", m, JEDUTIL_NAMES[dv]] for m, dv in maps], tmp, env)
        if not jedutil:
            print("jedutil not installed: no reference figures")
    print("ms/run is the wall time of one run of the program, start and exit included; peak is the largest "
          "resident size of one run")
    return 0


def dec_device(data):
    import re
    m = re.search(rb"QF\s*0*(\d+)", data)
    qf = int(m.group(1)) if m else None
    if qf == 2194:
        return "16V8"
    if qf == 2706:
        return "20V8"
    if qf in (5828, 5892):
        return "22V10"
    up = data.upper()
    return "16R8" if b"16R8" in up else "16R4" if b"16R4" in up else "16L8"


if __name__ == "__main__":
    sys.exit(main())
