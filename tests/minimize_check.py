#!/usr/bin/env python3
"""The whole MINIMIZE step on parse-tree designs, checked equation by equation.

For each design: condense tre pla -min, the minimizer on every group (or
nothing, with "identity"), condense pla tre -min. Every equation of the
result must have the function of the original equation of its target
(inverted targets taken into account), no equation may come back with more
product terms than the original's sum of products, and the step's files
must be gone but the result.

A register that comes back in T form (.T) is checked against its D form:
T is D exclusive-or the register's own signal.

usage: minimize_check.py CONDENSE INSTALL STEP-SCRIPT ESPRESSO|identity DESIGN.TRE[:options] ...
"""
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from pla_check import evaluate, names_of, read_tree  # noqa: E402


def dnf_size(node):
    """Terms of the sum of products a tree expands to, without simplifying."""
    token, _, kids = node
    if token in (1, 74, 75):
        return 1
    if token == 18:
        inner = kids[0]
        return 1 if inner[0] == 1 else None
    sizes = [dnf_size(k) for k in kids]
    if None in sizes:
        return None
    if token == 16:
        return sum(sizes)
    if token == 17:
        p = 1
        for s in sizes:
            p *= s
        return p
    return None


def sum_terms(node):
    token, _, kids = node
    return sum(sum_terms(k) for k in kids) if token == 16 else 1


def signal_function(eqn):
    name, attr, inverted, rhs = eqn
    return (lambda values: not evaluate(rhs, values)) if inverted else (lambda values: evaluate(rhs, values))


def main():
    condense, install, step, mode = sys.argv[1:5]
    espresso = [] if mode == "identity" else [mode]
    if espresso and not os.path.exists(espresso[0]):
        print("espresso not available: the minimize step is checked with the groups unminimized")
        espresso = []
    faults = []
    for spec in sys.argv[5:]:
        design, _, options = spec.partition(":")
        original = read_tree(design)
        with tempfile.TemporaryDirectory() as work:
            shutil.copy(design, os.path.join(work, "KAVRIN2.TRE"))
            env = dict(os.environ, KAVRIN=install, MINIMIZE_OPTIONS=options)
            run = subprocess.run([step, condense] + espresso, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True)
            if run.returncode not in (0, 2):
                faults.append(f"{spec}: the step exited with {run.returncode}\n{run.stdout}{run.stderr}")
                continue
            left = sorted(os.listdir(work))
            if left != ["KAVRIN2.TRE"]:
                faults.append(f"{spec}: files left after the step: {left}")
            result = read_tree(os.path.join(work, "KAVRIN2.TRE"))
        seen = set()
        for eqn in result:
            name, attr, inverted, rhs = eqn
            key = (name, attr)
            if key + (inverted,) in seen:
                faults.append(f"{spec}: {name} ({attr}) written twice in one form")
            seen.add(key + (inverted,))
            seen.add(key)
            source = [e for e in original if (e[0], e[1]) == key]
            source.sort(key=lambda e: e[2] != inverted)  # the same form first
            t_of_d = not source and attr == 612
            if t_of_d:
                source = [e for e in original if (e[0], e[1]) == (name, 0)]
            if not source:
                faults.append(f"{spec}: {name} ({attr}) has no original equation")
                continue
            names = sorted((names_of(rhs, set()) | set().union(*(names_of(e[3], set()) for e in source)))
                           - {"VCC", "GND"})
            want, got = signal_function(source[0]), signal_function(eqn)
            if t_of_d:
                d_form = want
                want = lambda values, d_form=d_form, q=name: d_form(values) != values[q]
                names = sorted(set(names) | {name})
            for combo in itertools.product([False, True], repeat=len(names)):
                values = dict(zip(names, combo), VCC=True, GND=False)
                if want(values) != got(values):
                    faults.append(f"{spec}: {name} differs from its original at {values}")
                    break
            same_form = [e for e in source if e[2] == inverted]
            if same_form and not t_of_d:
                bound = dnf_size(same_form[0][3])
                if bound is not None and sum_terms(rhs) > bound:
                    faults.append(f"{spec}: {name} came back with {sum_terms(rhs)} product terms, "
                                  f"more than its {bound}")
        for e in original:
            if (e[0], e[1]) not in seen and not (e[1] == 0 and (e[0], 612) in seen):
                faults.append(f"{spec}: {e[0]} ({e[1]}) was lost")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
