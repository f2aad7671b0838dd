#!/usr/bin/env python3
"""placer run as a program: help, its exit codes, naming, the working copy
of the database, and the sample designs end to end (report sections,
"Flags Used:" lines, Placer.PLC, JEDEC files with their checksums)."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

PLACER, SCRAMBLE, SAMPLE, DESIGNS = (Path(p) for p in sys.argv[1:5])
FAILS = []


def check(cond, what):
    if not cond:
        FAILS.append(what)
        print("FAIL:", what)


def run(args, cwd, kavrin=SAMPLE, exe=PLACER, stdin=""):
    env = {k: v for k, v in os.environ.items() if k != "KAVRIN"}
    if kavrin is not None:
        env["KAVRIN"] = str(kavrin)
    p = subprocess.run([str(exe)] + args, cwd=cwd, env=env, input=stdin, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout


def digest(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def jedec_sums(data: bytes):
    """Fuse checksum and transmission checksum of a JEDEC file, computed
    from the format: fuses from the L fields after the F default, byte k
    holding fuses 8k..8k+7 with fuse 8k+i as bit i; the transmission sum
    over STX..ETX as the bytes stand."""
    stx, etx = data.index(b"\x02"), data.index(b"\x03")
    fields = data[stx + 1:etx].decode().split("*")
    count, default, fuses = 0, "0", {}
    for f in fields[1:]:
        f = f.strip()
        if f.startswith("QF"):
            count = int(f[2:])
        elif f.startswith("F"):
            default = f[1]
        elif f.startswith("L"):
            addr, bits = f[1:].split(None, 1)
            for i, b in enumerate(bits.replace(" ", "").replace("\n", "")):
                fuses[int(addr) + i] = b
        elif f.startswith("C"):
            want_c = f[1:]
    total = 0
    for k in range(0, count, 8):
        byte = 0
        for i in range(8):
            if k + i < count and fuses.get(k + i, default) == "1":
                byte |= 1 << i
        total += byte
    trans = sum(data[stx:etx + 1]) & 0xFFFF
    return want_c, "%04X" % (total & 0xFFFF), data[etx + 1:etx + 5].decode(), "%04X" % trans, fuses, count


installed = SAMPLE / "dat" / "Placer.PDF"
before = digest(installed)


def scrambled(data: bytes) -> bytes:
    """Word k of each block of 256 records of 128 bytes xor'ed with t[k],
    t[0] = 0x5A3C, t[k+1] = t[k] * 25173 + 13849 mod 65536."""
    t = [0x5A3C]
    while len(t) < 16384:
        t.append((t[-1] * 25173 + 13849) & 0xFFFF)
    out = bytearray(data)
    for i in range(len(out)):
        w = t[(i // 2) % 16384]
        out[i] ^= (w >> 8) if i % 2 else (w & 0xFF)
    return bytes(out)


with tempfile.TemporaryDirectory() as tmp:
    tmp = Path(tmp)
    # A copy of the program without a scrambled database beside it.
    bare = tmp / "bin" / "placer"
    bare.parent.mkdir()
    shutil.copy(PLACER, bare)

    # placer_scramble against the scrambling table, and the build's placer.LIB.
    plain = bytes(range(256)) * 300 + b"tail"
    (tmp / "plain").write_bytes(plain)
    subprocess.run([str(SCRAMBLE), str(tmp / "plain"), str(tmp / "scr")], check=True, timeout=60)
    check((tmp / "scr").read_bytes() == scrambled(plain), "placer_scramble matches the table")
    lib = PLACER.parent / "placer.LIB"
    check(lib.read_bytes() == scrambled(installed.read_bytes()), "placer.LIB is the sample database scrambled")

    # Help: without arguments and with -H, exit 0; the working copy goes.
    for args in ([], ["-h"], ["-D", "1", "-H", "missing.tre"]):
        d = Path(tempfile.mkdtemp(dir=tmp))
        rc, out = run(args, d)
        check(rc == 0, f"help {args}: exit {rc}")
        check("@ FITTER OPTIONS" in out and "-Y      partition again" in out, f"help {args}: help section shown")
        check("$" not in out.splitlines(), f"help {args}: stops before '$'")
        check(list(d.iterdir()) == [], f"help {args}: nothing left behind ({list(d.iterdir())})")

    # No database anywhere: F015, exit -4 (252).
    d = Path(tempfile.mkdtemp(dir=tmp))
    rc, out = run(["x.tre"], d, kavrin=d, exe=bare)
    check(rc == 252, f"no database: exit {rc}")
    check("|> ERROR F015 - Device database file not found! - Placer.PDF" in out, "no database: F015 line")
    # Without KAVRIN the database is Placer.PDF of the current directory, found blind to case.
    shutil.copy(installed, d / "PLACER.pdf")
    rc, out = run([], d, kavrin=None, exe=bare)
    check(rc == 0 and "@ FITTER OPTIONS" in out, f"Placer.PDF here: help from it (exit {rc})")
    check(sorted(p.name for p in d.iterdir()) == ["PLACER.pdf"], "installed database kept")

    # Design file errors: exit 4, no working copy left.
    d = Path(tempfile.mkdtemp(dir=tmp))
    rc, out = run(["nothere.tre"], d)
    check(rc == 4 and "|> ERROR F025 - User Design file not found! - nothere.tre" in out, f"missing design: {rc}")
    rc, out = run(["-A"], d)
    check(rc == 4 and "F025 - User Design file not found! - Design.PLA" in out, f"missing Design.PLA: {rc}")
    shutil.copy(DESIGNS / "decode236.PLA", d / "decode.pla")
    rc, out = run(["decode.pla"], d)
    check(rc == 4 and "|> ERROR F020 - File Name Error! (Bad Tre file)- KAVRIN2.rpt" in out, f"PLA without -A: {rc} {out}")
    check(sorted(p.name for p in d.iterdir()) == ["decode.pla"], f"design errors leave nothing: {list(d.iterdir())}")

    # Naming from a PLA file: the last word of the naming line.
    pla = (DESIGNS / "decode236.PLA").read_text().replace("#DVQ JED_FILE KAVRIN2", "#DVQ JED_FILE MYCHIP   ")
    (d / "named.pla").write_text(pla)
    rc, out = run(["-A", "named.pla"], d)
    check(rc == 0 and "Processing... MYCHIP" in out, f"naming: {rc}")
    check((d / "MYCHIP.rpt").exists() and (d / "MYCHIP.jed").exists(), "naming: MYCHIP.rpt and MYCHIP.jed")
    # A naming line past line 20: "Jed File name missing", exit 4.
    (d / "late.pla").write_text("\n".join(["# filler"] * 20) + "\n" + pla)
    rc, out = run(["-A", "late.pla"], d)
    check(rc == 4 and "Jed File name missing" in out, f"naming line at 21: {rc}")
    # A naming line with a path: outputs go to the current directory.
    (d / "path.pla").write_text(pla.replace("MYCHIP   ", "../elsewhere/OUT"))
    rc, out = run(["-A", "path.pla"], d)
    check(rc == 0 and (d / "OUT.rpt").exists(), f"naming path cut to its last component: {rc}")
    # A parse-tree header naming its source with a path: the last component names the outputs.
    tre = (DESIGNS / "fit231.TRE").read_text().replace("COUNT4.ZLM     NNNNNN", "..\\src.d\\COUNT4.ZLM     NNNNNN")
    (d / "pathed.tre").write_text(tre)
    rc, out = run(["pathed.tre"], d)
    check(rc == 0 and "Processing... COUNT4.ZLM" in out and (d / "COUNT4.Rpt").exists(), f"header with a path: {rc} {out}")
    # Ten lines without any naming line: the last word of the last line names the design.
    (d / "unnamed.pla").write_text(".i 2\n.o 1\n.ilb A B\n.ob Y\n.p 1\n11 1\n.e\n# one\n# two\nlast line WORDX  \n")
    rc, out = run(["-A", "unnamed.pla"], d)
    check("Processing... WORDX" in out and (d / "WORDX.rpt").exists(), f"no naming line: {rc} {out}")
    # A report that would be the design itself: F020, exit 4.
    (d / "SELF.rpt").write_text(pla.replace("MYCHIP   ", "SELF"))
    rc, out = run(["-A", "SELF.rpt"], d)
    check(rc == 4 and "F020 - File Name Error! (Bad PLA file)- SELF.rpt" in out, f"report is the design: {rc}")
    check("SELF" in (d / "SELF.rpt").read_text(), "the design is not overwritten")
    # Nor is a design named like the placement file the run rewrites.
    shutil.copy(DESIGNS / "fit231.TRE", d / "Placer.PLC")
    rc, out = run(["Placer.PLC"], d)
    check(rc == 4 and "F020 - File Name Error! (Bad Tre file)- COUNT4.Rpt" in out, f"design named Placer.PLC: {rc}")
    check((d / "Placer.PLC").read_text() == (DESIGNS / "fit231.TRE").read_text(), "Placer.PLC kept")

    # The working copy: made from the scrambled file, erased at the end.
    d = Path(tempfile.mkdtemp(dir=tmp))
    shutil.copy(DESIGNS / "fit231.TRE", d / "KAVRIN2.TRE")
    rc, out = run(["-D", "1"], d, kavrin=None)
    check(rc == 0, f"scrambled database only: exit {rc}")
    check(not (d / "placer.pdf").exists(), "working copy erased")

    # The sample designs end to end.
    cases = [
        # design, options, exit, report, fitted, expected Placer.PLC signal lines
        ("fit231.TRE", [], 0, "COUNT4.Rpt", True,
         ["PIN 1 CLK -", "PIN 2 RST -", "PIN 3 Q0 A1", "PIN 4 Q1 A2", "PIN 5 Q2 -"]),
        ("fit221.TRE", [], 0, "SHIFT4.Rpt", True,
         ["PIN 1 CLK -", "PIN 2 SEL -", "PIN 3 D0 -", "PIN 4 D1 -", "PIN 5 D2 -", "PIN 6 D3 -",
          "PIN 7 Q0 A1", "PIN 8 Q1 A2", "PIN 9 Q2 A3", "PIN 10 Q3 A4", "PIN 11 MUX A5"]),
        ("fit228.TRE", [], 0, "WIDE12.Rpt", True, None),
        ("nopart.TRE", [], 1, "NOPART.Rpt", False, None),
        ("wide.TRE", [], 254, "WIDE.Rpt", False, None),
        ("wide.TRE", ["-E", "1"], 0, "WIDE.Rpt", True, None),
        ("wide.TRE", ["-G"], 0, "WIDE.Rpt", True, None),
        ("decode236.PLA", ["-A"], 0, "KAVRIN2.rpt", True,
         ["PIN 1 A -", "PIN 2 B -", "PIN 3 EN -", "PIN 4 Y0 A1", "PIN 5 Y1 A2", "PIN 6 Y2 A3", "PIN 7 Y3 A4"]),
    ]
    flags = ["Flags Used:             Unplace=False        Max Packing=False",
             "Flags Used:        Expand Small=False         Expand All=False"]
    for design, opts, code, report, fitted, plc in cases:
        d = Path(tempfile.mkdtemp(dir=tmp))
        shutil.copy(DESIGNS / design, d / design)
        rc, out = run(opts + [design], d)
        tag = f"{design} {opts}"
        check(rc == code, f"{tag}: exit {rc}, wanted {code}")
        rep = (d / report).read_text() if (d / report).exists() else ""
        check("*** Block Partitioning Results" in rep, f"{tag}: partitioning section")
        check("talization Partitioning Demo - Signal DB" in rep, f"{tag}: signal database dump")
        check(f"Design Doc is {report}" in out, f"{tag}: report named as created")
        base = report.rsplit(".", 1)[0]
        if fitted:
            check("fits the device" in out, f"{tag}: SUCCES line")
            lines = (d / "Placer.PLC").read_text().split("\n")
            want = [f.replace("Expand Small=False", "Expand Small=True ") if "-E" in opts else f for f in flags]
            want = [f.replace("Expand All=False", "Expand All=True ") if "-G" in opts else f for f in want]
            check(lines[-3:] == want + [""] and lines[-4] == "" and lines[-5] != "", f"{tag}: Flags Used lines of Placer.PLC {lines[-5:]}")
            if plc is not None:
                check(lines[:len(plc)] == plc, f"{tag}: Placer.PLC lines {lines[:len(plc)]}")
            jed = (d / (base + ".jed")).read_bytes()
            c_file, c_calc, t_file, t_calc, fuses, count = jedec_sums(jed)
            # The design specification field after STX opens with the device word.
            device = {"fit231.TRE": "VEXA236", "fit221.TRE": "VEXA221", "fit228.TRE": "VEXA228",
                      "wide.TRE": "VEXA236", "decode236.PLA": "VEXA236"}[design]
            check(jed[jed.index(b"\x02") + 1:].split()[0] == device.encode(), f"{tag}: device word {jed[:30]!r}")
            check(c_file == c_calc, f"{tag}: fuse checksum {c_file} vs {c_calc}")
            check(t_file == t_calc, f"{tag}: transmission checksum {t_file} vs {t_calc}")
            if plc is not None:
                # One fuse per macrocell that holds a signal: block b cell c -> (b-1)*H + c-1.
                placed = [l.split()[3] for l in plc if l.split()[3] != "-"]
                h = {"fit231.TRE": 18, "fit221.TRE": 20, "decode236.PLA": 18}[design]
                want = {(ord(w[0]) - ord("A")) * h + int(w[1:]) - 1 for w in placed}
                got = {a for a, b in fuses.items() if b == "1"}
                check(got == want, f"{tag}: fuses set {sorted(got)} vs {sorted(want)}")
        else:
            check(not (d / (base + ".jed")).exists() and not (d / "Placer.PLC").exists(), f"{tag}: no JEDEC file, no Placer.PLC")
            check(all(f in rep for f in flags), f"{tag}: Flags Used lines in the report")
            if code == 1:
                check("does not fit the device (failures: 1)" in out, f"{tag}: FAILED line")
                check("Signals that no block could take:" in rep and "ANY" in rep, f"{tag}: unplaced report")
            else:
                check("*** Fitting abandoned" in out, f"{tag}: ABORT line")
        if opts == ["-E", "1"]:
            check("*** Physical Signal Placements" in rep, f"{tag}: physical placements between the fits")
            check("Repeat Count: 1" in out, f"{tag}: repeat count message")

    # An output the run cannot write ends it at once with a line naming it, never as a success.
    # (The fuse plot is written after the closing lines, so only its exit code tells.)
    for blocked, opts in (("COUNT4.jed", []), ("Placer.PLC", []), ("COUNT4.xpt", ["-D", "2"])):
        d = Path(tempfile.mkdtemp(dir=tmp))
        shutil.copy(DESIGNS / "fit231.TRE", d / "fit231.TRE")
        (d / blocked).mkdir()
        rc, out = run(opts + ["fit231.TRE"], d)
        check(rc == 4 and f"|> ERROR - Output file cannot be written - {blocked}" in out, f"{blocked} not writable: {rc} {out}")
        check(blocked.endswith(".xpt") or "fits the device" not in out, f"{blocked} not writable: no success line")
        check(not any(p.name.endswith(".new") or p.name == "placer.pdf" for p in d.iterdir()), f"{blocked}: nothing half-made left")

    # A design with reader errors: ABORT with the count, exit 254.
    d = Path(tempfile.mkdtemp(dir=tmp))
    text = (DESIGNS / "fit231.TRE").read_text().replace("5  1  RST", "5  1  NOSUCH").replace("-9  -9\n", "")
    (d / "bad.tre").write_text(text)
    rc, out = run(["bad.tre"], d)
    check(rc == 254, f"reader errors: exit {rc}")
    check("Design file: Name not declared (line 25)" in out and "Design file: No end record" in out, f"reader errors reported: {out}")
    check("*** Fitting abandoned: 2 error(s), 0 warning(s)" in out, "ABORT with the error count")

check(digest(installed) == before, "installed database unchanged")
print(f"{len(FAILS)} failed" if FAILS else "all placer end-to-end checks passed")
sys.exit(1 if FAILS else 0)
