#!/usr/bin/env python3
"""Checks condense's message file against the code that raises its messages.

Every message call in the given source folders that names a literal number
of 100 or more must find that number in the message file, with as many
placeholders as the call passes values. Every number listed in the table of
condense's messages must be in the file too.
"""
import re
import sys
from pathlib import Path

CALLS = {  # function -> index of the message number among its arguments
    "fatal_if": 1, "error_if": 1, "warn_if": 1, "msg_report": 1,
    "msg_print": 0, "add_entry": 1,
}
PLACEHOLDER = re.compile(r"%(\d*)(ld|d|s)")


def read_messages(path):
    """Message number -> raw text, by the file's own line rules."""
    texts = {}
    last = None
    for raw in path.read_bytes().split(b"\n"):
        line = raw.decode("latin-1").rstrip("\r")
        m = re.match(r"\s*(-?\d+)(.*)", line)
        if m:
            last = int(m.group(1))
            texts.setdefault(last, "")
            texts[last] += m.group(2) + "\n"
        elif line.strip() and last is not None:
            texts[last] += line.strip() + "\n"
    return texts


def placeholders(text):
    text = text.replace("%%", "")
    return len(PLACEHOLDER.findall(text))


def split_args(src, start):
    """Arguments of the call whose '(' is at start; None when unbalanced."""
    depth, args, cur, i = 0, [], "", start
    in_str = None
    while i < len(src):
        c = src[i]
        if in_str:
            cur += c
            if c == "\\":
                cur += src[i + 1]
                i += 1
            elif c == in_str:
                in_str = None
        elif c in "\"'":
            in_str = c
            cur += c
        elif c in "([{":
            depth += 1
            if depth > 1:
                cur += c
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(cur.strip())
                return [a for a in args if a != ""] if args != [""] else []
            cur += c
        elif c == "," and depth == 1:
            args.append(cur.strip())
            cur = ""
        else:
            cur += c
        i += 1
    return None


def main():
    msg_file = Path(sys.argv[1])
    table = Path(sys.argv[2])
    folders = [Path(p) for p in sys.argv[3:]]
    texts = read_messages(msg_file)
    faults = []
    for folder in folders:
        for src_path in sorted(folder.rglob("*.cpp")):
            if "tests" in src_path.parts:
                continue
            src = src_path.read_text()
            for m in re.finditer(r"\b(" + "|".join(CALLS) + r")\s*\(", src):
                args = split_args(src, m.end() - 1)
                if args is None:
                    continue
                idx = CALLS[m.group(1)]
                if len(args) <= idx or not re.fullmatch(r"\d+", args[idx]):
                    continue
                number = int(args[idx])
                if number < 100:
                    continue
                values = len(args) - idx - 1
                line = src.count("\n", 0, m.start()) + 1
                where = f"{src_path}:{line}"
                if number not in texts:
                    faults.append(f"{where}: message {number} is not in {msg_file.name}")
                elif m.group(1) != "add_entry" and placeholders(texts[number]) != values:
                    # a help text may show no value at all
                    if not (number == 101 and values == 1 and placeholders(texts[number]) == 1):
                        faults.append(f"{where}: message {number} has {placeholders(texts[number])} "
                                      f"placeholders, the call passes {values}")
                elif m.group(1) == "add_entry" and placeholders(texts[number]) not in (0, 1):
                    faults.append(f"{where}: message {number} takes {placeholders(texts[number])} values")
    for row in table.read_text().splitlines():
        if not row.strip() or row.startswith("#"):
            continue
        cols = row.split("\t")
        number = int(cols[0])
        if number not in texts:
            faults.append(f"{table.name}: message {number} is not in {msg_file.name}")
            continue
        kinds = [k for k in cols[2].split(",") if k not in ("", "-")] if len(cols) > 2 else []
        found = [k for _, k in PLACEHOLDER.findall(texts[number].replace("%%", ""))]
        if kinds != found:
            faults.append(f"{table.name}: message {number} should take {kinds}, the file has {found}")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
