#!/usr/bin/env python3
"""Run the espresso minimizer over the groups of a PLA file written by condense.

A PLA file of condense holds "#DVQ" directive lines and groups: each group
runs from its first keyword or cube line (".type", ".i", ...) to its ".e" or
".end" line. A "#DVQ ESPRESSO <count> <options...>" line before a group
carries espresso options for that group alone.

This wrapper runs espresso once per group, with the options of the group's
"#DVQ ESPRESSO" line (after any --option given here), and writes the file
back with every line outside the groups in place and each group replaced by
espresso's output for it. Groups whose options ask for an espresso command
that prints no cover (-Dcheck, -Dequiv, -Dstats) are run for the check and
kept as they are. In --identity mode no espresso runs and every group stays
unchanged, so the output is the input.

usage: run-groups.py [--espresso PATH] [--identity] [--option OPT]...
                     [--verbose] INPUT [OUTPUT]
  OUTPUT defaults to INPUT (rewritten in place through a temporary file);
  "-" writes to the standard output. The espresso program is PATH, else the
  environment variable ESPRESSO_EXE, else "espresso" on the PATH.

Exit codes: 0 done; 1 espresso failed on a group or the input is unusable;
2 bad usage; 3 the espresso program is not available (one line on stderr).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# espresso commands that print a report instead of a cover
NO_COVER_COMMANDS = {"-dcheck", "-dequiv", "-dstats"}


class Group:
    def __init__(self, first_line, options):
        self.first_line = first_line  # 1-based line number in the input
        self.options = options        # from the "#DVQ ESPRESSO" line, or []
        self.lines = []


def split_file(lines):
    """Splits the file into a list of items: plain lines (str) and Groups."""
    items = []
    pending = []
    group = None
    for number, line in enumerate(lines, 1):
        words = line.split()
        if group is not None:
            group.lines.append(line)
            if words and words[0].lower() in (".e", ".end"):
                items.append(group)
                group = None
            continue
        if not words:
            items.append(line)
            continue
        if words[0] == "#DVQ":
            if len(words) >= 2 and words[1].upper() == "ESPRESSO":
                pending.extend(espresso_options(words[2:]))
            items.append(line)
            continue
        if words[0].startswith("#"):
            items.append(line)
            continue
        group = Group(number, pending)
        pending = []
        group.lines.append(line)
        if words[0].lower() in (".e", ".end"):
            items.append(group)
            group = None
    if group is not None:  # a group cut short by the end of the file
        items.append(group)
    return items


def espresso_options(fields):
    """The options of a "#DVQ ESPRESSO" line: a count, then that many words."""
    if not fields:
        return []
    try:
        count = int(fields[0])
    except ValueError:
        return list(fields)
    return list(fields[1:1 + max(count, 0)])


def is_void_row(line):
    """A cube row whose input part holds a '?': it covers nothing."""
    fields = line.split()
    return bool(fields) and set(fields[0]) <= set("01-?") and "?" in fields[0]


def run_group(espresso, extra, group, verbose):
    options = list(extra) + group.options
    # Void cubes add nothing to a function, and espresso's own check of its
    # result fails on them: the minimizer gets the group without them.
    checking = any(opt.lower() in NO_COVER_COMMANDS for opt in options)
    kept = [l for l in group.lines if not is_void_row(l)]
    only_void = len(kept) < len(group.lines) and not any(
        l.split() and set(l.split()[0]) <= set("01-") for l in kept)
    if checking and only_void:
        return "".join(group.lines)  # nothing espresso could check
    if only_void:
        # Nothing but void cubes: the function is empty, which ".p 0" says.
        return "".join(l for l in kept if l.split()[:1] != [".e"]) + ".p 0\n.e\n"
    text = "".join(kept)
    if text and not text.endswith("\n"):
        text += "\n"
    try:
        done = subprocess.run([espresso] + options, input=text.encode("latin-1"),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              check=False)
    except OSError as err:
        raise RuntimeError(f"cannot run {espresso}: {err}") from err
    out = done.stdout.decode("latin-1")
    err = done.stderr.decode("latin-1")
    where = f"group at line {group.first_line}"
    if done.returncode != 0:
        raise RuntimeError(f"espresso {' '.join(options)} failed on the {where} "
                           f"(exit {done.returncode}):\n{err}{out}")
    if any(opt.lower() in NO_COVER_COMMANDS for opt in options):
        if verbose:
            sys.stderr.write(f"{where}: espresso {' '.join(options)}: kept\n{out}{err}")
        return "".join(group.lines)
    if not any(l.split()[:1] in ([".e"], [".end"]) for l in out.splitlines()):
        raise RuntimeError(f"espresso {' '.join(options)} wrote no cover for the "
                           f"{where}:\n{err}{out}")
    if verbose:
        sys.stderr.write(f"{where}: espresso {' '.join(options)}\n{err}")
    return out


def find_espresso(given):
    name = given or os.environ.get("ESPRESSO_EXE") or "espresso"
    if os.sep in name:
        return name if os.path.isfile(name) and os.access(name, os.X_OK) else None
    return shutil.which(name)


def main(argv):
    parser = argparse.ArgumentParser(
        prog="run-groups.py",
        description="Run espresso once per group of a condense PLA file.")
    parser.add_argument("--espresso", help="the espresso program")
    parser.add_argument("--identity", action="store_true",
                        help="leave every group unchanged (no espresso)")
    parser.add_argument("--option", action="append", default=[],
                        help="an espresso option for every group (repeatable)")
    parser.add_argument("--verbose", action="store_true",
                        help="report each group on stderr")
    parser.add_argument("input")
    parser.add_argument("output", nargs="?")
    args = parser.parse_args(argv)

    espresso = None
    if not args.identity:
        espresso = find_espresso(args.espresso)
        if espresso is None:
            sys.stderr.write("espresso: program not available\n")
            return 3

    try:
        with open(args.input, "rb") as f:
            data = f.read().decode("latin-1")
    except OSError as err:
        sys.stderr.write(f"run-groups: cannot read {args.input}: {err}\n")
        return 1

    items = split_file(data.splitlines(keepends=True))
    chunks = []
    try:
        for item in items:
            if isinstance(item, str):
                chunks.append(item)
            elif args.identity:
                chunks.append("".join(item.lines))
            else:
                chunks.append(run_group(espresso, args.option, item, args.verbose))
    except RuntimeError as err:
        sys.stderr.write(f"run-groups: {err}\n")
        return 1
    result = "".join(chunks).encode("latin-1")

    output = args.output or args.input
    if output == "-":
        sys.stdout.buffer.write(result)
        sys.stdout.flush()
        return 0
    directory = os.path.dirname(os.path.abspath(output))
    try:
        fd, tmp = tempfile.mkstemp(prefix=".run-groups.", dir=directory)
        with os.fdopen(fd, "wb") as f:
            f.write(result)
        try:
            mode = os.stat(output).st_mode & 0o7777
        except FileNotFoundError:
            umask = os.umask(0)
            os.umask(umask)
            mode = 0o666 & ~umask
        os.chmod(tmp, mode)
        os.replace(tmp, output)
    except OSError as err:
        sys.stderr.write(f"run-groups: cannot write {output}: {err}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
