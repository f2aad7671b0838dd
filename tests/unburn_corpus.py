#!/usr/bin/env python3
"""unburn on the real JEDEC maps of the corpus (../shared/corpus/jedec, or
the folder named by KAVRIN_JEDEC_CORPUS): every map disassembles with the
device its fuse count and header name, and its equations are those the
datasheet decoder of unburn_decoder.py reads from its fuses; every map
rewrites into a .jdm with the same fuses, a C field and a transmission
checksum of its own computation, and no other byte changed; the map whose L
fields go backwards is refused with error 205. The maps belong to their
public projects and are read where they are; without them the test reports
itself skipped (exit code 77).

usage: unburn_corpus.py <unburn> <KAVRIN dir> <golden dir>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unburn_decoder as dec  # noqa: E402

DEFAULT = "/work/shared/corpus/jedec"
BACKWARDS = "ezrec__galpal__test_bldc.jed"
GOLDEN = {"ezrec__galpal__test_GAL22V10_io.jed": ("22V10", "ezrec_io.pl2")}


def fields_of(data):
    """(letter, text) of every field between STX and ETX."""
    stx = data.find(b"\x02")
    etx = data.find(b"\x03", stx)
    body = data[stx + 1:etx].decode("latin-1")
    parts = body.split("*")
    return [(p.strip()[:1], p.strip()) for p in parts[1:]]


def fuses_of(data, count):
    default = 0
    for letter, text in fields_of(data):
        if letter == "F" and text[1:2] in ("0", "1"):
            default = int(text[1])
            break
    f = [default] * count
    for letter, text in fields_of(data):
        if letter != "L":
            continue
        m = re.match(r"L\s*(\d+)\s*(.*)", text, re.S)
        a = int(m.group(1))
        for ch in m.group(2):
            if ch in "01":
                if a < count:
                    f[a] = int(ch)
                a += 1
    return f


def device_for(name, data):
    m = re.search(rb"QF\s*0*(\d+)", data)
    qf = int(m.group(1)) if m else None
    text = data.upper()
    if qf == 2194:
        return "16V8", 2194
    if qf == 2706:
        return "20V8", 2706
    if qf in (5828, 5892):
        return "22V10", qf
    if b"16R8" in text:
        return "16R8", 2048
    if b"16R4" in text:
        return "16R4", 2048
    return "16L8", 2048


def decoder_for(device, f, count):
    for d in dec.devices():
        if d.name != device:
            continue
        if device in ("16V8", "20V8"):
            syn, ac0 = (2192, 2193) if device == "16V8" else (2704, 2705)
            mode = {(0, 1): "reg", (1, 0): "simple", (1, 1): "complex"}.get((f[syn], f[ac0]))
            if d.mode == mode:
                return d
        elif device == "22V10":
            if d.count == count:
                return d
        else:
            return d
    return None


def hex4(v):
    return "%04X" % (v & 0xFFFF)


def fuse_checksum(f):
    s = 0
    for k in range(0, len(f), 8):
        byte = 0
        for i, b in enumerate(f[k:k + 8]):
            byte |= b << i
        s += byte
    return hex4(s)


def masked(data):
    """The bytes of a map with the C digits, the V numbers and the four
    characters after ETX taken out."""
    stx = data.find(b"\x02")
    etx = data.find(b"\x03", stx)
    body = data[stx:etx + 1]
    body = re.sub(rb"\*(\s*)C[0-9A-Fa-f]*", rb"*\1C", body)
    body = re.sub(rb"\*(\s*)V\d*", rb"*\1V", body)
    return data[:stx] + body + data[etx + 5:]


CHECKED_STATES = [0]


def vector_faults(data, names, eqs):
    faults = []
    for letter, text in fields_of(data):
        if letter != "V":
            continue
        m = re.match(r"V\s*\d+\s+([0-9A-Z]+)", text)
        if not m:
            continue
        states = m.group(1)
        value = {}
        for k, c in enumerate(states):
            if c in "01HL":
                value[k + 1] = 1 if c in "1H" else 0
        for e in eqs:
            if e["suffix"] or e["op"] != "=" and e["op"] != " =":
                continue
            pin = names.get(e["name"])
            if pin is None or pin > len(states) or states[pin - 1] not in "HL":
                continue
            s = any(all(value.get(p, 0) == (1 if pos else 0) for p, pos in t) for t in dec.body_terms(e["body"], names))
            if (s if e["mark"] != " /" else not s) != (states[pin - 1] == "H"):
                faults.append(f"vector {states}: {e['name']} is not {states[pin - 1]}")
            CHECKED_STATES[0] += 1
    return faults


def map_count(device, count, data):
    """The fuses a map counts: a 22V10 map has 5892 when its QF says so or
    it gives a fuse from 5828 on."""
    if device != "22V10":
        return count
    if re.search(rb"QF\s*0*5892", data):
        return 5892
    for letter, text in fields_of(data):
        if letter == "L":
            m = re.match(r"L\s*(\d+)\s*(.*)", text, re.S)
            if int(m.group(1)) + len([c for c in m.group(2) if c in "01"]) > 5828:
                return 5892
    return 5828


def run(exe, args, cwd, env):
    return subprocess.run([exe] + args, cwd=cwd, env=env, capture_output=True, timeout=60)


def main():
    exe, kavrin, golden = sys.argv[1], sys.argv[2], sys.argv[3]
    corpus = os.environ.get("KAVRIN_JEDEC_CORPUS", DEFAULT)
    if not os.path.isdir(corpus):
        print(f"skipped: no corpus of real JEDEC maps at {corpus} (set KAVRIN_JEDEC_CORPUS)")
        return 77
    names = sorted(n for n in os.listdir(corpus) if n.lower().endswith(".jed"))
    if not names:
        print(f"skipped: {corpus} holds no .jed files")
        return 77
    env = dict(os.environ, KAVRIN=kavrin)
    faults = []
    with_vectors = 0
    plain16 = False
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            data = open(os.path.join(corpus, name), "rb").read()
            device, count = device_for(name, data)
            shutil.copy(os.path.join(corpus, name), os.path.join(tmp, "m.jed"))
            for path in ("m.pl2", "m.jdm", "again.jed"):
                if os.path.exists(os.path.join(tmp, path)):
                    os.remove(os.path.join(tmp, path))
            p = run(exe, ["m.jed", "-dev", device, "-sim"], tmp, env)
            out = p.stdout.decode("latin-1")
            if name == BACKWARDS:
                if "goes back" not in out or os.path.exists(os.path.join(tmp, "m.pl2")) or p.returncode != 1:
                    faults.append(f"{name}: not refused with error 205")
                continue
            if p.returncode != 0 or "ERROR  " in out:
                faults.append(f"{name} as {device}: {out[-300:]}")
                continue
            pl2 = open(os.path.join(tmp, "m.pl2")).read()
            f = fuses_of(data, count)
            d = decoder_for(device, f, count)
            if d is None:
                faults.append(f"{name}: no layout for its mode")
                continue
            got_names, eqs = dec.parse_pl2(pl2)
            for x in dec.compare(d, f, got_names, eqs):
                faults.append(f"{name} as {device}: {x}")
            # The map's own test vectors: every combinatorial output checked
            # H or L must be what its equation gives for the vector's states.
            for x in vector_faults(data, got_names, eqs):
                faults.append(f"{name}: {x}")
            vectors = sum(1 for letter, _ in fields_of(data) if letter == "V")
            if vectors:
                with_vectors += 1
                if pl2.count("\n;V") != vectors:
                    faults.append(f"{name}: {vectors} vectors, {pl2.count(chr(10) + ';V')} comment lines")
            elif "SIMULATION" in pl2:
                faults.append(f"{name}: SIMULATION without vectors")
            if name in GOLDEN:
                shutil.copy(os.path.join(corpus, name), os.path.join(tmp, "io.jed"))
                run(exe, ["io.jed", "-dev", GOLDEN[name][0]], tmp, env)
                want = open(os.path.join(golden, GOLDEN[name][1])).read()
                if open(os.path.join(tmp, "io.pl2")).read() != want:
                    faults.append(f"{name}: design source differs from {GOLDEN[name][1]}")
            # The rewrite.
            p = run(exe, ["m.jed", "-dev", device, "-jdm"], tmp, env)
            if p.returncode != 0:
                faults.append(f"{name}: rewrite failed: {p.stdout.decode('latin-1')[-200:]}")
                continue
            jdm = open(os.path.join(tmp, "m.jdm"), "rb").read()
            if fuses_of(jdm, count) != f:
                faults.append(f"{name}: the .jdm has other fuses")
            cs = [t for letter, t in fields_of(jdm) if letter == "C"]
            mf = fuses_of(data, map_count(device, count, data))
            if cs and cs[0][1:5] != fuse_checksum(mf):
                faults.append(f"{name}: C field {cs[0][1:5]}, computed {fuse_checksum(mf)}")
            stx, etx = jdm.find(b"\x02"), jdm.find(b"\x03")
            if jdm[etx + 1:etx + 5].decode("latin-1") != hex4(sum(jdm[stx:etx + 1])):
                faults.append(f"{name}: transmission checksum {jdm[etx + 1:etx + 5]!r}")
            if masked(jdm) != masked(data):
                faults.append(f"{name}: the .jdm differs in other bytes")
            shutil.copy(os.path.join(tmp, "m.jdm"), os.path.join(tmp, "again.jed"))
            again = run(exe, ["again.jed", "-dev", device], tmp, env).stdout.decode("latin-1")
            if "Transmission checksum" in again or (cs and "Fuse checksum" in again):
                faults.append(f"{name}: the rewritten map warns: {again[-200:]}")
        # The 2048-fuse map labelled GAL16V8 reads through the plain 16V8
        # entry as the bare array of the 16L8.
        for name in names:
            data = open(os.path.join(corpus, name), "rb").read()
            if device_for(name, data)[0] != "16L8" or b"GAL16V8" not in data.upper():
                continue
            shutil.copy(os.path.join(corpus, name), os.path.join(tmp, "p.jed"))
            p = run(exe, ["p.jed", "-dev", "16V8"], tmp, env)
            if p.returncode != 0:
                faults.append(f"{name} as plain 16V8: {p.stdout.decode('latin-1')[-200:]}")
                continue
            got_names, eqs = dec.parse_pl2(open(os.path.join(tmp, "p.pl2")).read())
            d = decoder_for("16L8", fuses_of(data, 2048), 2048)
            for x in dec.compare(d, fuses_of(data, 2048), got_names, eqs):
                faults.append(f"{name} as plain 16V8: {x}")
            plain16 = True
    if not plain16:
        faults.append("no 2048-fuse map labelled GAL16V8 was read through the plain 16V8 entry")
    for x in faults:
        print(x)
    print(f"{len(names)} maps, {with_vectors} with vectors ({CHECKED_STATES[0]} output states checked); decoder "
          f"checked {dec.CHECKED['outputs']} outputs, {dec.CHECKED['terms']} terms; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
