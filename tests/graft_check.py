#!/usr/bin/env python3
"""graft run as a program, in a fresh folder per case.

Every case sets up its files, runs graft, and checks the exit code as the
shell sees it, that nothing was printed on either stream, that exactly the
expected files were written (with the expected bytes) and that every other
file, input or not, is as it was: same bytes, same inode, same time of
last change. Expected outputs are the hand-written files of the fixture
folder's expected/ folder, or inputs copied whole where the splice copies
a file whole.

    graft_check.py GRAFT FIXTURE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

GRAFT, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])


def fixture(name):
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


def expected(name):
    return fixture(os.path.join("expected", name))


def snapshot(top):
    """Every entry under top: links by target, folders, files by content
    and identity."""
    found = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, top)
            st = os.lstat(path)
            if os.path.islink(path):
                found[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                found[rel] = ("dir",)
            else:
                with open(path, "rb") as f:
                    found[rel] = ("file", f.read(), st.st_ino, st.st_mtime_ns)
    return found


# Set-up steps: ("copy", fixture, name), ("write", name, bytes),
# ("dir", name), ("link", name, target), ("hard", name, existing).
def set_up(work, steps):
    for kind, name, *rest in steps:
        if kind == "copy":
            source, name = os.path.join(DATA, name), rest[0]
        path = os.path.join(work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if kind == "copy":
            shutil.copyfile(source, path)
        elif kind == "write":
            with open(path, "wb") as f:
                f.write(rest[0])
        elif kind == "dir":
            os.makedirs(path, exist_ok=True)
        elif kind == "link":
            os.symlink(rest[0], path)
        elif kind == "hard":
            os.link(os.path.join(work, rest[0]), path)


def copies(*pairs):
    return [("copy", f, n) for f, n in pairs]


THREE = copies(("head.zlm", "head.zlm"), ("body.zlm", "body.zlm"), ("extra.zlm", "extra.zlm"))
HEAD_BODY_EXTRA = expected("head-extra-body.tmp")


def proc_mem_readable_fails():
    try:
        with open("/proc/self/mem", "rb") as f:
            f.read(1)
    except OSError:
        return True
    return False


# (what, set-up, arguments, shell exit code, files written {name: bytes},
#  folder to run in, relative to the case folder)
CASES = [
    # Splices.
    ("head, third, then second", THREE, ["head.zlm", "body.zlm", "extra.zlm"], 0,
     {"head.tmp": HEAD_BODY_EXTRA}),
    ("head, then second", THREE, ["head.zlm", "body.zlm"], 0, {"head.tmp": expected("head-body.tmp")}),
    ("keywords inside long lines, a section line behind 100 blanks",
     copies(("long.zlm", "long.zlm"), ("short.zlm", "short.zlm")), ["long.zlm", "short.zlm"], 0,
     {"long.tmp": expected("long-short.tmp")}),
    ("CR LF lines, a last line without a line end, a final Ctrl-Z",
     copies(("crlf.zlm", "crlf.zlm"), ("crlfbody.zlm", "crlfbody.zlm")), ["crlf.zlm", "crlfbody.zlm"], 0,
     {"crlf.tmp": expected("crlf-crlfbody.tmp")}),
    ("a first file without a section line",
     copies(("nosection.zlm", "nosection.zlm"), ("body.zlm", "body.zlm")), ["nosection.zlm", "body.zlm"], 0,
     {"nosection.tmp": expected("nosection-body.tmp")}),
    ("a first file that starts with a section line",
     copies(("firstsection.zlm", "first.zlm"), ("body.zlm", "body.zlm"), ("extra.zlm", "extra.zlm")),
     ["first.zlm", "body.zlm", "extra.zlm"], 0, {"first.tmp": expected("firstsection-extra-body.tmp")}),
    ("empty files", copies(("empty.zlm", "E.ZLM"), ("empty.zlm", "F.ZLM"), ("empty.zlm", "G.ZLM")),
     ["E.ZLM", "F.ZLM", "G.ZLM"], 0, {"E.tmp": b""}),
    ("an empty first file", copies(("empty.zlm", "E.ZLM"), ("body.zlm", "body.zlm")), ["E.ZLM", "body.zlm"], 0,
     {"E.tmp": fixture("body.zlm")}),
    ("an empty second file", copies(("head.zlm", "head.zlm"), ("empty.zlm", "E.ZLM")), ["head.zlm", "E.ZLM"], 0,
     {"head.tmp": expected("head-only.tmp")}),
    ("the first and second file the same", copies(("head.zlm", "head.zlm")), ["head.zlm", "head.zlm"], 0,
     {"head.tmp": expected("head-only.tmp") + fixture("head.zlm")}),
    ("an earlier output is replaced", THREE + [("write", "head.tmp", b"old output\n" * 100)],
     ["head.zlm", "body.zlm", "extra.zlm"], 0, {"head.tmp": HEAD_BODY_EXTRA}),
    ("inputs found blind to case, the output named as typed",
     copies(("head.zlm", "HEAD.ZLM"), ("body.zlm", "Body.Zlm"), ("extra.zlm", "sub/EXTRA.zlm")),
     ["head.zlm", "BODY.ZLM", "SUB/extra.ZLM"], 0, {"head.tmp": HEAD_BODY_EXTRA}),
    ("the output beside a first file in a folder with a dot",
     copies(("head.zlm", "d.v2/E"), ("body.zlm", "body.zlm")), ["d.v2/E", "body.zlm"], 0,
     {"d.v2/E.tmp": expected("head-body.tmp")}),
    ("a '\\' read as '/'", copies(("head.zlm", "sub/X.ZLM"), ("body.zlm", "body.zlm")), ["sub\\X.ZLM", "body.zlm"],
     0, {"sub/X.tmp": expected("head-body.tmp")}),
    ("a first file in the folder above", THREE + [("dir", "run")], ["../head.zlm", "../body.zlm"], 0,
     {"head.tmp": expected("head-body.tmp")}, "run"),
    ("a name of several dots, longer than 9 characters",
     copies(("head.zlm", "LONGDESIGNNAME.v1.zlm"), ("body.zlm", "body.zlm")),
     ["LONGDESIGNNAME.v1.zlm", "body.zlm"], 0, {"LONGDESIGNNAME.tmp": expected("head-body.tmp")}),
    ("names after the third are not read", THREE, ["head.zlm", "body.zlm", "extra.zlm", "missing.zlm"], 0,
     {"head.tmp": HEAD_BODY_EXTRA}),

    # The first file cannot be opened: 254.
    ("no names", THREE, [], 254, {}),
    ("one name that cannot be opened", THREE, ["missing.zlm"], 254, {}),
    ("the first file missing", THREE, ["missing.zlm", "body.zlm", "extra.zlm"], 254, {}),
    ("the first name a folder", THREE + [("dir", "folder.zlm")], ["folder.zlm", "body.zlm"], 254, {}),
    ("the first name empty", THREE, ["", "body.zlm"], 254, {}),

    # The second file cannot be opened: 253.
    ("one name", THREE, ["head.zlm"], 253, {}),
    ("the second file missing", THREE, ["head.zlm", "missing.zlm", "extra.zlm"], 253, {}),
    ("the second name a folder", THREE + [("dir", "sub")], ["head.zlm", "sub"], 253, {}),
    ("the second file missing, an earlier output kept", THREE + [("write", "head.tmp", b"old\n")],
     ["head.zlm", "missing.zlm"], 253, {}),

    # A named third file cannot be opened: 251, and no output is created
    # or truncated.
    ("the third file missing", THREE, ["head.zlm", "body.zlm", "missing.zlm"], 251, {}),
    ("the third name a folder", THREE + [("dir", "sub")], ["head.zlm", "body.zlm", "sub"], 251, {}),
    ("the third file missing, an earlier output kept", THREE + [("write", "head.tmp", b"old\n")],
     ["head.zlm", "body.zlm", "missing.zlm"], 251, {}),
    ("the third file missing and the output a folder", THREE + [("dir", "head.tmp")],
     ["head.zlm", "body.zlm", "missing.zlm"], 251, {}),

    # The output cannot be created, or is an input: 252, nothing changed.
    ("the output a folder", THREE + [("dir", "head.tmp")], ["head.zlm", "body.zlm"], 252, {}),
    ("the output in a folder that does not exist", THREE + [("link", "head.tmp", "no/such/folder/x")],
     ["head.zlm", "body.zlm"], 252, {}),
    ("the output is the second file", THREE + [("copy", "body.zlm", "head.tmp")], ["head.zlm", "head.tmp"], 252,
     {}),
    ("the output is the second file by another case", THREE + [("copy", "body.zlm", "head.tmp")],
     ["head.zlm", "HEAD.TMP"], 252, {}),
    ("the output is the second file through a hard link",
     THREE + [("copy", "body.zlm", "head.tmp"), ("hard", "linked.zlm", "head.tmp")],
     ["head.zlm", "linked.zlm", "extra.zlm"], 252, {}),
    ("the output is the third file through a symbolic link",
     THREE + [("link", "head.tmp", "extra.zlm")], ["head.zlm", "body.zlm", "extra.zlm"], 252, {}),
    ("the output is a link to the first file", THREE + [("link", "head.tmp", "head.zlm")],
     ["head.zlm", "body.zlm"], 252, {}),

    # A write fails: 255 (the output is written in place).
    ("the output cannot be written", THREE + [("link", "head.tmp", "/dev/full")],
     ["head.zlm", "body.zlm", "extra.zlm"], 255, {}),
    ("the output cannot be written, a large second file",
     THREE + [("link", "head.tmp", "/dev/full"), ("write", "big.zlm", b"A = B;\n" * 100000)],
     ["head.zlm", "big.zlm"], 255, {}),
]

if proc_mem_readable_fails():
    # Reading a process's own memory at offset 0 fails with an I/O error:
    # a read error after the head and the third file were copied.
    CASES.append(("the second file cannot be read", THREE, ["head.zlm", "/proc/self/mem", "extra.zlm"], 255,
                  {"head.tmp": expected("head-only.tmp") + fixture("extra.zlm")}))
else:
    print("graft_check: no read error to be had from /proc/self/mem; that case is not run")


def check(case):
    what, steps, args, code, written = case[:5]
    where = case[5] if len(case) > 5 else "."
    problems = []
    with tempfile.TemporaryDirectory(prefix="kv-graft-") as work:
        set_up(work, steps)
        before = snapshot(work)
        try:
            run = subprocess.run([GRAFT, *args], cwd=os.path.join(work, where), capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            return [f"{what}: graft did not end"]
        after = snapshot(work)
        if run.returncode != code:
            problems.append(f"exit code {run.returncode}, expected {code}")
        if run.stdout or run.stderr:
            problems.append(f"printed {run.stdout[:200]!r} {run.stderr[:200]!r}")
        for name, entry in after.items():
            if name in written:
                if entry[0] != "file" or entry[1] != written[name]:
                    got = entry[1][:300] if entry[0] == "file" else entry
                    problems.append(f"{name} holds {got!r}, expected {written[name][:300]!r}")
            elif name not in before:
                problems.append(f"{name} left behind")
            elif entry != before[name]:
                problems.append(f"{name} changed")
        for name in written:
            if name not in after:
                problems.append(f"{name} not written")
        for name in before:
            if name not in after:
                problems.append(f"{name} removed")
    return [f"{what}: {p}" for p in problems]


failures = [p for case in CASES for p in check(case)]
for f in failures:
    print("FAIL", f)
print(f"graft_check: {len(CASES)} runs, {len(failures)} problems")
sys.exit(1 if failures else 0)
