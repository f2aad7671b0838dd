#!/usr/bin/env python3
"""unburn on seeded damage to fuse maps (bytes changed, dropped, doubled,
the file cut short), on every device and in both modes: it ends with one of
its own exit codes (0 or 1), never a crash or a hang, and a failed run leaves
no output behind.

usage: unburn_mutations.py <unburn> <KAVRIN dir> <count> <map>...
"""
import os
import random
import subprocess
import sys
import tempfile

DEVICES = ["16V8", "20V8", "22V10", "16L8", "16R4", "16R6", "16R8", "24V10", "16V8HD", "22IP6", "29M16", "29MA16",
           "610", "630", "26V12", "32VX10", "23S8", "18U8", "10H20GR8", "10H20EG8", "10H20EV8", "64R32", "20RA10",
           "20SEL2", "20OC2", "20PR2"]


def damage(data, rng):
    b = bytearray(data)
    for _ in range(rng.randint(1, 6)):
        if not b:
            break
        kind = rng.randrange(5)
        i = rng.randrange(len(b))
        if kind == 0:
            b[i] = rng.choice(b"01*LCVFQNPSRX\x02\x03 \n\r9x")
        elif kind == 1:
            del b[i:i + rng.randint(1, 40)]
        elif kind == 2:
            b[i:i] = b[i:i + rng.randint(1, 60)]
        elif kind == 3:
            del b[i:]
        else:
            b[i:i] = rng.choice([b"L99999*", b"L2192 11*", b"*N x*", b"V1 0101*", b"QF0*", b"C*", b"\x03", b"\x02KVL"])
    return bytes(b)


def main():
    exe, kavrin, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    maps = [open(p, "rb").read() for p in sys.argv[4:]]
    rng = random.Random(4711)
    env = dict(os.environ, KAVRIN=kavrin)
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for k in range(count):
            data = damage(rng.choice(maps), rng)
            with open(os.path.join(tmp, "m.jed"), "wb") as f:
                f.write(data)
            args = [exe, "m.jed", "-dev", rng.choice(DEVICES)]
            args += rng.choice([[], ["-sim"], ["-jdm"]])
            for out in ("m.pl2", "m.jdm"):
                if os.path.exists(os.path.join(tmp, out)):
                    os.remove(os.path.join(tmp, out))
            try:
                p = subprocess.run(args, cwd=tmp, env=env, capture_output=True, timeout=30)
            except subprocess.TimeoutExpired:
                print(f"case {k}: hangs ({args[2:]})")
                bad += 1
                continue
            failed = p.returncode == 1
            left = [n for n in os.listdir(tmp) if n.endswith(".$$$") or (failed and n in ("m.pl2", "m.jdm"))]
            if p.returncode not in (0, 1) or left:
                bad += 1
                print(f"case {k}: exit {p.returncode}, left {left}, args {args[2:]}")
                print(p.stderr.decode("latin-1")[-800:])
                with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), f"mut-{k}.jed"), "wb") as f:
                    f.write(data)
    print(f"{count} damaged maps, {bad} faults")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
