#!/usr/bin/env python3
"""Checks the fitter device database against the code that passes keys.

Every Msg call in placer's sources names a literal key; that key must have
a message line among the first 400 lines of the database, and its text must
take %1 when the call passes a first text and %2 when it passes a second
one (an empty literal passes nothing).
"""
import re
import sys
from pathlib import Path


def split_args(s):
    args, depth, cur, quote = [], 0, "", False
    for i, ch in enumerate(s):
        if quote:
            cur += ch
            if ch == '"' and s[i - 1] != "\\":
                quote = False
            continue
        if ch == '"':
            quote = True
        elif ch == "(":
            depth += 1
        elif ch == ")":
            if depth == 0:
                args.append(cur.strip())
                return args
            depth -= 1
        elif ch == "," and depth == 0:
            args.append(cur.strip())
            cur = ""
            continue
        cur += ch
    return args


def calls(src_dir):
    for path in sorted(Path(src_dir).rglob("*.cpp")):
        if "tests" in path.parts or "fuzz" in path.parts:
            continue
        text = path.read_text()
        for m in re.finditer(r"\bMsg\(", text):
            args = split_args(text[m.end():])
            if len(args) == 3 and re.fullmatch(r'"[^"]*"', args[0]):
                yield path.name, args[0].strip('"'), args[1], args[2]


def database(path):
    msgs = {}
    lines = path.read_bytes().split(b"\x1a")[0].decode("latin-1").split("\n")[:400]
    for line in lines:
        line = line.rstrip("\r")
        if not line.startswith("?"):
            continue
        words = line.split(" ", 3)
        m = re.match(r"\?\S*[ \x08]+(\S+)[ \x08]+(\S+) ?(.*)", line)
        if m:
            msgs.setdefault(m.group(1), (m.group(2), m.group(3)))
    return msgs


def main():
    db, src = Path(sys.argv[1]), sys.argv[2]
    msgs = database(db)
    bad = []
    seen = set()
    for name, key, t1, t2 in calls(src):
        seen.add(key)
        if key not in msgs:
            bad.append(f"{name}: key {key} has no message line")
            continue
        level, text = msgs[key]
        if not re.fullmatch(r"-?\d+", level):
            bad.append(f"{key}: level {level!r} is no number")
        for arg, ph in ((t1, "%1"), (t2, "%2")):
            if arg != '""' and ph not in text.replace("%%", ""):
                bad.append(f"{name}: {key} is passed {arg} but its text has no {ph}")
    if not seen:
        bad.append("no Msg calls found")
    for b in bad:
        print(b)
    print(f"{len(seen)} keys checked")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
