#!/usr/bin/env python3
"""condense on damaged inputs: seeded mutations of parse trees and PLA files.

Every run must end with one of condense's exit codes (0, 1, 2), never by a
signal or a sanitizer report, and must leave no work file behind.

usage: condense_mutations.py CONDENSE INSTALL ROUNDS DESIGN.TRE ...
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

WORK_FILES = ("TEMP.TRE", "TEMP.PLA", "TMPHEAD.TRE")


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 6)):
        kind = rng.randrange(5)
        if not data:
            break
        at = rng.randrange(len(data))
        if kind == 0:
            data[at] = rng.randrange(256)
        elif kind == 1:
            del data[at:at + rng.randint(1, 40)]
        elif kind == 2:
            data[at:at] = bytes(rng.choice(b"0123456789- \n-3") for _ in range(rng.randint(1, 8)))
        elif kind == 3:
            data = data[:at]
        else:
            line = data.rfind(b"\n", 0, at) + 1
            end = data.find(b"\n", at)
            end = len(data) if end < 0 else end + 1
            data[at:at] = data[line:end]
    return bytes(data)


def run(condense, install, work, args):
    env = dict(os.environ, KAVRIN=install)
    done = subprocess.run([condense] + args, cwd=work, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


def main():
    condense, install, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rng = random.Random(1991)
    faults = []
    for design in sys.argv[4:]:
        original = open(design, "rb").read()
        with tempfile.TemporaryDirectory() as work:
            # The PLA file of the intact design, for the pla tre runs.
            with open(os.path.join(work, "KAVRIN2.TRE"), "wb") as f:
                f.write(original)
            run(condense, install, work, ["tre", "pla"])
            pla = open(os.path.join(work, "KAVRIN2.PLA"), "rb").read()
            for n in range(rounds):
                for kind, source, args in (("tre", original, ["tre", "pla"]), ("pla", pla, ["pla", "tre"])):
                    name = "KAVRIN2.TRE" if kind == "tre" else "KAVRIN2.PLA"
                    for f in os.listdir(work):
                        os.remove(os.path.join(work, f))
                    with open(os.path.join(work, name), "wb") as f:
                        f.write(mutate(source, rng))
                    code, out = run(condense, install, work, args)
                    where = f"{design} {kind} mutation {n}"
                    if code not in (0, 1, 2):
                        faults.append(f"{where}: exit {code}\n{out.decode('latin-1')[-600:]}")
                    if b"Sanitizer" in out or b"runtime error" in out:
                        faults.append(f"{where}: sanitizer report\n{out.decode('latin-1')[-600:]}")
                    left = [f for f in WORK_FILES if os.path.exists(os.path.join(work, f))]
                    if left:
                        faults.append(f"{where}: work files left: {left}")
                    if faults:
                        shutil.copy(os.path.join(work, name), os.path.join(tempfile.gettempdir(), f"failed-{name}"))
                        break
                if faults:
                    break
    for f in faults[:5]:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
