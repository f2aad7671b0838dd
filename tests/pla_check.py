#!/usr/bin/env python3
"""Runs condense tre pla on parse-tree designs and checks every PLA group.

For each group: the minimizer reads it without complaint (espresso -Decho,
when espresso was built), and the group's ON-set (F rows) and OFF-set (R
rows) are the functions of the source equations of its output, evaluated
here from the parse tree itself, for the true and the inverted form.

usage: pla_check.py CONDENSE INSTALL ESPRESSO|- DESIGN.TRE[:options] ...
"""
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

LABEL_ATTR = {"C": 50, "CP": 50, "RE": 51, "AR": 51, "SR": 51, "PR": 48, "AP": 48, "SP": 48,
              "OE": 53, "LE": 53, "CE": 53, "CMBF": 49, "PRLD": 96, "TURBO": 800, "SETUP": 52,
              "D": 0, "T": 612, "XORL": 10000, "XORR": 20000, "T1": 610, "T2": 6105,
              "R": 608, "S": 609, "J": 606, "K": 607}


def label_attr(attr):
    extra = 0
    for prefix, amount in (("XORL_", 10000), ("XORR_", 20000)):
        if attr.startswith(prefix):
            attr, extra = attr[len(prefix):], amount
    return LABEL_ATTR.get(attr, 0) + extra


def split_label(label):
    """name, attribute, polarity of an output or input label."""
    polarity = 1
    if label.endswith("-"):
        polarity, label = 0, label[:-1]
    name, _, attr = label.partition(".")
    return name, attr, polarity


def read_tree(path):
    """Equations of a parse tree: (name, attribute code, inverted, rhs tree)."""
    records = []
    with open(path) as f:
        lines = f.read().splitlines()
    for line in lines[2:]:
        parts = line.split(None, 2)
        if len(parts) < 2:
            continue
        records.append((int(parts[0]), int(parts[1]), parts[2].strip() if len(parts) > 2 else ""))

    def build(i):
        level, token, text = records[i]
        children, j = [], i + 1
        if j < len(records) and records[j][0] > level:
            child_level = records[j][0]
            while j < len(records) and records[j][0] >= child_level:
                if records[j][0] == child_level and records[j][1] not in (300, 301):
                    node, j = build(j)
                    children.append(node)
                else:
                    j += 1
        return (token, text, children), j

    eqns = []
    start = next(i for i, r in enumerate(records) if r[:2] == (3, 65)) + 1
    i = start
    while records[i][:2] != (-5, -5):
        level, token, _ = records[i]
        if level == 3 and token in (10, 24, 700, 701):
            node, i = build(i)
            lhs, rhs = node[2][0], node[2][1]
            inverted = lhs[0] == 18
            if inverted:
                lhs = lhs[2][0]
            attr = 0 if lhs[0] == 1 else lhs[0]
            name = lhs[1] if lhs[0] == 1 else lhs[2][0][1]
            eqns.append((name, attr, inverted, rhs))
        else:
            i += 1
    return eqns


def evaluate(node, values):
    token, text, children = node
    if token == 1:
        return values[text]
    if token == 18:
        return not evaluate(children[0], values)
    a = [evaluate(c, values) for c in children]
    if token == 17:
        return all(a)
    if token == 16:
        return any(a)
    if token == 14:
        return a[0] != a[1]
    if token == 15:
        return a[0] == a[1]
    if token == 74:
        return True
    if token == 75:
        return False
    raise ValueError(f"token {token}")


def names_of(node, out):
    if node[0] == 1:
        out.add(node[1])
    for c in node[2]:
        names_of(c, out)
    return out


def groups_of(pla_text):
    groups, current = [], None
    for line in pla_text.splitlines():
        if line.startswith(".type"):
            current = []
        if current is not None:
            current.append(line)
            if line == ".e":
                groups.append(current)
                current = None
    return groups


def row_matches(row_inputs, values):
    for ch, v in zip(row_inputs, values):
        if ch == "?" or (ch == "1" and not v) or (ch == "0" and v):
            return False
    return True


def check_group(lines, eqns, espresso, where):
    faults = []
    if espresso:
        text = "\n".join(lines) + "\n"
        run = subprocess.run([espresso, "-Decho"], input=text, capture_output=True, text=True)
        if run.returncode != 0:
            faults.append(f"{where}: espresso refused the group: {run.stderr.strip()}")
    ilb = next(l for l in lines if l.startswith(".ilb")).split()[1:]
    outputs = next(l for l in lines if l.startswith(".ob")).split()[1:]
    rows = [l.split() for l in lines if l and l[0] in "01-?:"]
    inputs = [split_label(l)[0] for l in ilb]
    for col, label in enumerate(outputs):
        name, attr, _ = split_label(label)
        code = label_attr(attr)
        for inverted, mark in ((False, "1"), (True, "0")):
            want = [e for e in eqns if e[0] == name and e[1] == code and e[2] == inverted]
            if not want:
                continue
            rhs = want[0][3]
            extra = sorted(names_of(rhs, set()) - set(inputs))
            if any(n not in ("VCC", "GND") for n in extra):
                faults.append(f"{where}: {label}: the equation uses {extra}, not among the inputs")
                continue
            has_rows = any(r[1][col] == mark for r in rows)
            if not has_rows and len(outputs) == 1 and mark == "0":
                continue  # the minimizer gets no OFF-set for this form
            for combo in itertools.product([False, True], repeat=len(inputs)):
                values = dict(zip(inputs, combo))
                values.update({"VCC": True, "GND": False})
                got = any(r[1][col] == mark and row_matches(r[0], combo) for r in rows)
                if got != evaluate(rhs, values):
                    faults.append(f"{where}: {label} ({'inverted' if inverted else 'true'} form) differs at {values}")
                    break
    return faults


def main():
    condense, install, espresso = sys.argv[1], sys.argv[2], sys.argv[3]
    if espresso == "-" or not os.path.exists(espresso):
        print("espresso not available: checking the groups by evaluation only")
        espresso = None
    faults = []
    for spec in sys.argv[4:]:
        design, _, options = spec.partition(":")
        eqns = read_tree(design)
        with tempfile.TemporaryDirectory() as work:
            shutil.copy(design, os.path.join(work, "KAVRIN2.TRE"))
            env = dict(os.environ, KAVRIN=install)
            run = subprocess.run([condense, "tre", "pla"] + options.split(), cwd=work, env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True)
            if run.returncode not in (0, 2):
                faults.append(f"{spec}: condense exited with {run.returncode}\n{run.stdout}")
                continue
            with open(os.path.join(work, "KAVRIN2.PLA")) as f:
                pla = f.read()
        for n, group in enumerate(groups_of(pla), 1):
            faults += check_group(group, eqns, espresso, f"{spec} group {n}")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
