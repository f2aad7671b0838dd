#!/usr/bin/env python3
"""zlmjoin's chain of processes in a real terminal (tmux on a private
server), with the stand-ins of the parser, the shell and the editor.

    chain_test.py ZLMJOIN TRE_FIXTURE SAMPLE_DIR STANDINS_DIR GOLDEN_DIR

Each case builds an installation (the sample's data and help files, the
stand-ins as EXE/) and a working directory of design files and prepared
parse trees in a fresh temporary directory.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ZLMJOIN, TRE_FIXTURE, SAMPLE, STANDINS, GOLDEN = [os.path.abspath(a) for a in sys.argv[1:6]]
del sys.argv[1:6]

DESIGNS = {
    # CLK, A and a registered Q; a grouped right-hand side.
    "A": """head A NNNNNN
number 223
item 85 First design
items2
endhdr
chip 202 3 U1
pin CLK
pin A
pin (Q :=)
endlist
eqns
s (:= Q (* A (+ CLK A)))
endeqns
end
""",
    # A clashes with the output's A by name and with CLK by number; R
    # clashes with A by number.
    "C": """head C NNNNNN
number 223
item 85 Second design
items2
endhdr
chip 202 2 U2
pin A
pin (/ R)
endlist
eqns
s (= R (/ A))
endeqns
end
""",
}


MERGE_DESIGNS = {
    "P": """head P NNNNNN
number 223
item 85 Merge one
items2
endhdr
chip 202 4 U1
pin A
pin B
pin C
pin (Q :=)
endlist
eqns
s (:= Q (* (+ A B) C))
endeqns
end
""",
    # A is the output's A; Y is bound to B by hand; SPARE is blanked in
    # the pin list editor.
    "R": """head R NNNNNN
number 223
item 85 Merge two
items2
endhdr
chip 202 1 U2
pin A
endlist
pin X
pin Y
pin (Z =)
pin SPARE
endlist
endlist
eqns
s (= Z (+ (* A (/ X)) Y))
endeqns
end
""",
}

# The source equations of the merge session, with the renames applied.
MERGE_SOURCES = {"Q": "(* (+ A B) C)", "Z": "(+ (* A (/ X)) B)"}


def sexpr(text):
    """A fixture tree such as (* (+ A B) C) as nested lists."""
    tokens = text.replace("(", " ( ").replace(")", " ) ").split()

    def read(i):
        if tokens[i] == "(":
            out, i = [], i + 1
            while tokens[i] != ")":
                item, i = read(i)
                out.append(item)
            return out, i + 1
        return tokens[i], i + 1

    return read(0)[0]


def eval_tree(t, env):
    if isinstance(t, str):
        return env[t]
    op, args = t[0], [eval_tree(a, env) for a in t[1:]]
    if op == "/":
        return not args[0]
    if op == "*":
        return all(args)
    if op == "+":
        return any(args)
    raise ValueError(op)


def merged_equations(text):
    """The EQUATIONS segment of a merged design as {target: tree}: an
    equation is one line and its "\t+" continuation lines."""
    body = text.split("\n\nEQUATIONS\n\n", 1)[1].split("\n\nSIMULATION", 1)[0]
    equations, current = [], ""
    for line in body.split("\n"):
        if line.startswith("\t"):
            current += " " + line.strip()
        else:
            if current:
                equations.append(current)
            current = line
    if current:
        equations.append(current)
    result = {}
    for eq in equations:
        for op in (" := ", " = ", " *= "):
            if op in eq:
                left, right = eq.split(op, 1)
                break
        toks = right.replace("/(", " /( ").replace("(", " ( ").replace(")", " ) ").split()
        toks = [t for t in toks if t]
        pos = 0

        def peek():
            return toks[pos] if pos < len(toks) else None

        def take():
            nonlocal pos
            pos += 1
            return toks[pos - 1]

        def primary():
            t = take()
            if t == "(":
                e = expr()
                take()
                return e
            if t == "/(":
                e = expr()
                take()
                return ["/", e]
            if t.startswith("/"):
                return ["/", t[1:]]
            return t

        def term():
            e = primary()
            while peek() == "*":
                take()
                e = ["*", e, primary()]
            return e

        def expr():
            e = term()
            while peek() == "+":
                take()
                e = ["+", e, term()]
            return e

        result[left.strip().lstrip("/")] = expr()
    return result


def same_function(a, b):
    names = sorted(set(re_names(a)) | set(re_names(b)))
    for bits in range(1 << len(names)):
        env = {n: bool(bits >> i & 1) for i, n in enumerate(names)}
        if eval_tree(a, env) != eval_tree(b, env):
            return False
    return True


def re_names(t):
    if isinstance(t, str):
        return [t]
    return [n for a in t[1:] for n in re_names(a)]


def tre_text(desc):
    # The six header items: 85 from the description, 86 to 90 empty.
    return desc.replace("items2\n", "item 86\nitem 87\nitem 88\nitem 89\nitem 90\n")


class Session:
    """One tmux server with one window running a command."""

    def __init__(self, name, command, cwd, env):
        self.name = name
        self.server = ["tmux", "-L", name]
        subprocess.run(self.server + ["kill-server"], stderr=subprocess.DEVNULL)
        script = os.path.join(cwd, "..", name + ".sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n")
            for k, v in env.items():
                f.write(f"export {k}='{v}'\n")
            f.write(f"cd '{cwd}'\n")
            f.write(f"{command}\necho $? > '{cwd}/../EXIT'\nsleep 30\n")
        os.chmod(script, 0o755)
        self.exit_file = os.path.join(cwd, "..", "EXIT")
        subprocess.run(self.server + ["new-session", "-d", "-x", "80", "-y", "25", script], check=True)

    def screen(self):
        r = subprocess.run(self.server + ["capture-pane", "-p"], capture_output=True, text=True)
        return r.stdout

    def wait_for(self, text, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if text in s:
                return s
            time.sleep(0.05)
        raise AssertionError(f"{text!r} not on the screen:\n{self.screen()}")

    def keys(self, *keys):
        for k in keys:
            subprocess.run(self.server + ["send-keys"] + ([ "-l", k[1:]] if k.startswith("=") else [k]), check=True)
            time.sleep(0.15)

    def exit_code(self, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(self.exit_file):
                with open(self.exit_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.05)
        raise AssertionError(f"zlmjoin did not end:\n{self.screen()}")

    def close(self):
        subprocess.run(self.server + ["kill-server"], stderr=subprocess.DEVNULL)


class ChainTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="zlmjoin_chain_")
        self.k = os.path.join(self.top, "kavrin")
        shutil.copytree(SAMPLE, self.k)
        os.makedirs(os.path.join(self.k, "EXE"))
        for name in os.listdir(STANDINS):
            shutil.copy2(os.path.join(STANDINS, name), os.path.join(self.k, "EXE", name))
        self.work = os.path.join(self.top, "work")
        os.makedirs(self.work)
        for base, desc in list(DESIGNS.items()) + list(MERGE_DESIGNS.items()):
            with open(os.path.join(self.work, base + ".desc"), "w") as f:
                f.write(tre_text(desc))
            subprocess.run([TRE_FIXTURE, os.path.join(self.work, base + ".desc"),
                            os.path.join(self.work, base + ".TRE")], check=True)
            with open(os.path.join(self.work, base + ".ZLM"), "w") as f:
                f.write(f"design {base}\n")
        # B has no prepared parse tree: the parser stand-in fails on it.
        with open(os.path.join(self.work, "B.ZLM"), "w") as f:
            f.write("design B\n")
        self.env = {"KAVRIN": self.k, "ZLMJOIN": ZLMJOIN, "LANG": "C.UTF-8"}
        self.session = None

    def tearDown(self):
        if self.session:
            self.session.close()
        shutil.rmtree(self.top, ignore_errors=True)

    def start(self, args):
        name = f"zlmjoin_chain_{os.getpid()}_{self._testMethodName}"
        self.session = Session(name, f"'{ZLMJOIN}' {args}", self.work, self.env)
        return self.session

    def log(self):
        path = os.path.join(self.work, "STANDIN.LOG")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [line.rstrip("\n").split("|") for line in f]

    def exists(self, *parts):
        return os.path.exists(os.path.join(*parts))

    def pick(self, s, name):
        # The FILES pull-down is open: its first item, the file box, a name.
        s.keys("Home", "Enter")
        s.wait_for("*.zlm")
        s.keys("=" + name, "Enter")

    def test_chain_to_the_shell(self):
        s = self.start("-f 42 -o OUT.ZLM")
        s.wait_for("Get next input file")
        self.pick(s, "A.ZLM")
        s.wait_for("Input File A.ZLM")
        scr = s.screen()
        self.assertRegex(scr, r"Pins\s+0\s+3")
        s.keys("Down", "Enter")  # Merge files
        s.wait_for("Files Combined   1")
        # An input in error mode: the log is shown, then message 31.
        s.keys("Enter")  # the bar's FILES title opens its pull-down
        self.pick(s, "B.ZLM")
        scr = s.wait_for("no parse tree prepared")
        self.assertIn("Parser errors", scr)
        s.keys("Escape")
        s.wait_for("The parser found errors")
        s.keys("Home")  # the key that ends the wait stays for the menu
        self.pick(s, "C.ZLM")
        scr = s.wait_for("Input File C.ZLM")
        self.assertRegex(scr, r"Pins/Nodes\s+4")
        s.keys("Down", "Enter")  # Merge files, with open conflicts
        s.wait_for("merge anyway? [Y/N]")
        s.keys("Y", "Enter")
        s.wait_for("Files Combined   2")
        s.keys("Enter", "s")  # Save, by its letter
        out = os.path.join(self.work, "OUT.ZLM")
        end = time.time() + 5
        while not os.path.exists(out) and time.time() < end:
            time.sleep(0.05)
        with open(out) as f, open(os.path.join(GOLDEN, "chain-OUT.ZLM")) as g:
            merged = f.read()
            self.assertEqual(merged, g.read())
        # C's A was renamed A_001 (the proposal left as it was).
        sources = {"Q": "(* A (+ CLK A))", "R": "(/ A_001)"}
        equations = merged_equations(merged)
        self.assertEqual(sorted(equations), sorted(sources))
        for target, source in sources.items():
            self.assertTrue(same_function(equations[target], sexpr(source)), target)
        s.keys("Escape")  # the quit box
        s.wait_for("Are You Sure? Y/N")
        s.keys("Y", "Enter")
        self.assertEqual(s.exit_code(), 0)
        log = self.log()
        self.assertEqual([line[4] for line in log[:3]], ["A.ZLM", "B.ZLM", "C.ZLM"])
        self.assertEqual(log[0][1:], ["Auto", "0", "11", "A.ZLM", "KAVRIN2.TRE", "!!", "0", "!!", "200", "0", "200"])
        self.assertTrue(log[0][0].endswith("/EXE/SYNTREE.EXE"))
        self.assertTrue(log[3][0].endswith("/EXE/KAVRIN.EXE"))
        self.assertEqual(log[3][1:], ["42"])
        self.assertFalse(self.exists(self.k, "ZLMJOIN.SWP"))
        self.assertFalse(self.exists(self.work, "KAVRIN2.TRE"))

    def test_merge_session(self):
        s = self.start("-f 9 -o M.ZLM")
        s.wait_for("Get next input file")
        self.pick(s, "P.ZLM")
        s.wait_for("Input File P.ZLM")
        s.keys("m")  # Merge files: no conflicts
        s.wait_for("Files Combined   1")
        s.keys("Enter")
        self.pick(s, "R.ZLM")
        scr = s.wait_for("Input File R.ZLM")
        self.assertRegex(scr, r"Pins/Nodes\s+1")
        # Resolve: A is identical, so BIND instead of the proposed rename.
        s.keys("Right", "Right", "Enter")
        scr = s.wait_for("CONFLICT RESOLUTION")
        self.assertIn("RENAME INPUT    A_001", scr)
        s.keys("F2", "Home", "Enter", "Enter")
        s.wait_for("BIND -- pin definitions are identical")
        s.keys("F10")
        s.wait_for("Pins bound: 1")
        s.keys("Right")  # the key that ends the wait moves on the bar
        s.keys("Left", "Down", "Enter")  # Bind pins/nodes
        s.wait_for(" BIND ")
        s.keys("Down", "=B", "Enter", "=Y", "Enter", "Enter")  # under the A bind
        s.wait_for("BIND            B")
        s.keys("F10")
        s.wait_for("Pins/Nodes    0")
        s.keys("Left", "Left", "m")  # FILES, Merge files
        s.wait_for("Files Combined   2")
        # The pin list editor: blank SPARE's name (the seventh row).
        s.keys("Right", "Right", "e")
        s.wait_for(" PIN/NODE ")
        s.keys(*(["Enter"] * 8))
        s.keys(*(["Down"] * 6))
        s.keys("Enter", "Enter", "=" + " " * 15, "Enter", "F10")
        scr = s.wait_for("Floating           2")
        # View the output buffer, then Save.
        s.keys("Left", "v")
        scr = s.wait_for("EQUATIONS")
        self.assertIn("Z = A * /X", scr)
        s.keys("Escape")
        self.assertFalse(self.exists(self.k, "ZLMJOIN.TMP"))
        s.keys("Left", "s")
        out = os.path.join(self.work, "M.ZLM")
        end = time.time() + 5
        while not os.path.exists(out) and time.time() < end:
            time.sleep(0.05)
        with open(out) as f:
            merged = f.read()
        with open(os.path.join(GOLDEN, "merge-M.ZLM")) as g:
            self.assertEqual(merged, g.read())
        equations = merged_equations(merged)
        self.assertEqual(sorted(equations), sorted(MERGE_SOURCES))
        for target, source in MERGE_SOURCES.items():
            self.assertTrue(same_function(equations[target], sexpr(source)), target)
        # Edit a file: a new name is allowed; the editor gets it.
        s.keys("Right", "e")
        s.wait_for("*.zlm")
        s.keys("=NEW.ZLM", "Enter")
        end = time.time() + 5
        while len(self.log()) < 3 and time.time() < end:
            time.sleep(0.05)
        self.assertEqual(self.log()[2][1:], ["NEW.ZLM"])
        self.assertTrue(self.log()[2][0].endswith("/EXE/ED.EXE"))
        s.wait_for("EDITOR")
        s.keys("Escape")
        scr = s.wait_for("Are You Sure? Y/N")
        self.assertNotIn("WARNING", scr)
        s.keys("Y", "Enter")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(self.log()[-1][1:], ["9"])
        self.assertFalse(self.exists(self.k, "ZLMJOIN.SWP"))
        self.assertFalse(self.exists(self.work, "KAVRIN2.TRE"))

    def quit_after_one_pick(self, args):
        s = self.start(args)
        s.wait_for("Get next input file")
        self.pick(s, "A.ZLM")
        s.wait_for("Input File A.ZLM")
        s.keys("Escape")
        scr = s.wait_for("Are You Sure? Y/N")
        self.assertIn("WARNING: Input has not been merged.", scr)
        s.keys("Y", "Enter")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual([line[0].rsplit("/", 1)[-1] for line in self.log()], ["SYNTREE.EXE"])
        self.assertTrue(self.exists(self.k, "ZLMJOIN.SWP"))
        self.assertTrue(self.exists(self.work, "KAVRIN2.TRE"))

    def test_null_flag_hands_nothing_over(self):
        self.quit_after_one_pick("-f 7 -n")

    def test_without_retc_hands_nothing_over(self):
        self.quit_after_one_pick("-o OUT.ZLM -f")

    def test_restart_merges_the_output_at_once(self):
        shutil.copy(os.path.join(self.work, "A.ZLM"), os.path.join(self.work, "OLD.ZLM"))
        shutil.copy(os.path.join(self.work, "A.TRE"), os.path.join(self.work, "OLD.TRE"))
        s = self.start("-f 3 -r OLD.ZLM")
        scr = s.wait_for("Files Combined   1")
        self.assertIn("Output File OLD.ZLM", scr)
        self.assertRegex(scr, r"Pins\s+3\s+0")
        # Picking the output again asks first.
        self.pick(s, "OLD.ZLM")
        s.wait_for("combined already; use it again? [Y/N]")
        s.keys("Enter")  # N
        s.keys("Escape")
        s.wait_for("Are You Sure? Y/N")
        s.keys("Y", "Enter")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(self.log()[0][4], "OLD.ZLM")

    def test_bad_names(self):
        s = self.start("-f 1")
        s.wait_for("Get next input file")
        for name, text in (("NOEXT", "needs an extension"), ("X.SCH", "needs an extension")):
            with open(os.path.join(self.work, name), "w") as f:
                f.write("x\n")
            self.pick(s, name + " " * (12 - len(name)))
            s.wait_for(text)
            s.keys("Home")
        s.keys("Escape")
        s.wait_for("Are You Sure? Y/N")
        s.keys("Y", "Enter")
        self.assertEqual(s.exit_code(), 0)
        # No parser run; the shell with the retC.
        self.assertEqual([line[1:] for line in self.log()], [["1"]])


class CommandLineTest(unittest.TestCase):
    def run_zlmjoin(self, args, cwd=None, env=None):
        return subprocess.run([ZLMJOIN] + args, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                              cwd=cwd, env=env, timeout=20)

    def test_usage(self):
        with open(os.path.join(GOLDEN, "usage.txt")) as f:
            usage = f.read()
        for args in ([], ["-b", "-n"], ["-q"], ["-e", ""], ["-_"]):
            r = self.run_zlmjoin(args)
            self.assertEqual(r.returncode, 1, args)
            self.assertEqual(r.stdout, usage, args)

    def test_work_dir_not_enterable(self):
        top = tempfile.mkdtemp(prefix="zlmjoin_workdir_")
        try:
            k = os.path.join(top, "k")
            shutil.copytree(SAMPLE, k)
            swap = os.path.join(k, "ZLMJOIN.SWP")
            with open(swap, "w") as f:
                f.write("OPTFIRSTSTR 5 ;\nWORK_DIR /nonexistent/zlmjoin/work\n")
            with open(os.path.join(top, "KAVRIN2.TRE"), "w") as f:
                f.write("x\n")
            env = dict(os.environ, KAVRIN=k)
            r = self.run_zlmjoin(["parsed"], cwd=top, env=env)
            self.assertEqual(r.returncode, 1)
            self.assertIn("/nonexistent/zlmjoin/work", r.stdout)
            self.assertTrue(os.path.exists(swap))
            self.assertTrue(os.path.exists(os.path.join(top, "KAVRIN2.TRE")))
        finally:
            shutil.rmtree(top, ignore_errors=True)

    def test_damaged_swap_file(self):
        top = tempfile.mkdtemp(prefix="zlmjoin_swap_")
        try:
            with open(os.path.join(top, "ZLMJOIN.SWP"), "w") as f:
                f.write("ITEM_PINREF 16 0 NOSUCH ;\n")
            env = dict(os.environ, KAVRIN=top)
            r = self.run_zlmjoin(["parsed"], cwd=top, env=env)
            self.assertEqual(r.returncode, 1)
            self.assertIn("NOSUCH", r.stderr)
        finally:
            shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
