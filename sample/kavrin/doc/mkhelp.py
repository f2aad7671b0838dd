#!/usr/bin/env python3
"""Builds zlmjoin's help files from lookup.txt beside this script.

LOOKUP.HLP holds 8 bytes per topic t at offset 8*t: the 4-byte base name
of a page file and the 32-bit little-endian offset of the topic's first
page in "<base>.dbf". A page is: link count, links (row byte, 16-bit
topic), page count, PgUp row, PgDn row (signed bytes, -1 none), line
count, line lengths, line texts.

The source: "@topic N BASE" starts topic N in page file BASE (4
characters); "@page" starts a further page of the topic; a line
"->N text" is a link to topic N shown as "text"; other lines are page
lines; lines beginning with '#' are comments.

    mkhelp.py [--out DIR] [--check]

--check compares the files in DIR (default: beside the script) with what
would be written, and fails when they differ.
"""
import os
import struct
import sys

MAX_LINES = 21
MAX_LINKS = 12
MAX_WIDTH = 79


def parse(path):
    topics = []  # (number, base, [pages]); a page is a list of (text, link)
    with open(path, encoding="ascii") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("#"):
                continue
            if line.startswith("@topic"):
                _, number, base = line.split()
                if len(base) != 4:
                    sys.exit(f"{path}:{n}: page file base names have 4 characters")
                topics.append((int(number), base, [[]]))
                continue
            if line.startswith("@page"):
                topics[-1][2].append([])
                continue
            if not topics:
                if line.strip():
                    sys.exit(f"{path}:{n}: text before the first topic")
                continue
            link = None
            if line.startswith("->"):
                number, _, text = line[2:].partition(" ")
                link, line = int(number), text
            if len(line) > MAX_WIDTH:
                sys.exit(f"{path}:{n}: a line longer than {MAX_WIDTH}")
            topics[-1][2][-1].append((line, link))
    for number, base, pages in topics:
        for page in pages:
            while page and not page[-1][0] and page[-1][1] is None:
                page.pop()
    return topics


def page_bytes(lines, count, index):
    links = [(row, link) for row, (_, link) in enumerate(lines, 1) if link is not None]
    marks = count > 1
    limit = MAX_LINES - 2 if marks else MAX_LINES
    if len(lines) > limit or len(links) > MAX_LINKS:
        sys.exit(f"a page has more than {limit} lines or {MAX_LINKS} links")
    mark_row = len(lines) + 2 if marks else -1
    up = mark_row if index > 0 else -1
    down = mark_row if index < count - 1 else -1
    b = bytearray([len(links)])
    for row, link in links:
        b += struct.pack("<BH", row, link)
    b += struct.pack("<Bbb", count, up, down)
    b.append(len(lines))
    b += bytes(len(text) for text, _ in lines)
    for text, _ in lines:
        b += text.encode("ascii")
    return bytes(b)


def build(topics):
    files = {}
    entries = {}
    for number, base, pages in topics:
        data = files.setdefault(base, bytearray())
        entries[number] = (base, len(data))
        for i, page in enumerate(pages):
            data += page_bytes(page, len(pages), i)
    top = max(entries)
    index = bytearray(8 * (top + 1))
    for number, (base, offset) in entries.items():
        index[8 * number:8 * number + 8] = base.encode("ascii") + struct.pack("<I", offset)
    out = {"LOOKUP.HLP": bytes(index)}
    for base, data in files.items():
        out[base + ".dbf"] = bytes(data)
    return out


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir, check = here, False
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--out":
            out_dir = args.pop(0)
        elif a == "--check":
            check = True
        else:
            sys.exit(__doc__)
    files = build(parse(os.path.join(here, "lookup.txt")))
    bad = 0
    for name, data in sorted(files.items()):
        path = os.path.join(out_dir, name)
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                print(f"{path} is not what lookup.txt gives; run {sys.argv[0]}")
                bad = 1
        else:
            with open(path, "wb") as f:
                f.write(data)
    return bad


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
