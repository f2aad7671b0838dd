#!/usr/bin/env python3
"""The kit's demo on a real terminal: tmux with a private server per run.

Under TERM=tmux-256color and TERM=screen (which has no kHOM5, so Ctrl-Home
comes through the kit's own binding) the demo's screens are checked while
keys are sent, its printed values at the end, and the terminal modes
(stty -g) before and after: after a normal end, exit(), an uncaught
exception, SIGTERM (SIGINT, SIGHUP, SIGQUIT, SIGSEGV once), an exec, and
with a 79x24 terminal, which the demo refuses with a message. A terminal
made smaller while it runs, and one without colours (vt100), too.
"""
import datetime
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEMO = os.path.abspath(sys.argv[1])
FAILS = []
RUNS = 0


def check(cond, what):
    if not cond:
        FAILS.append(what)
        print("FAIL:", what, flush=True)
    return cond


class Pane:
    def __init__(self, term, cols=80, rows=25):
        global RUNS
        RUNS += 1
        self.dir = tempfile.mkdtemp(prefix="textwin-tmux-")
        self.name = "textwin-%d-%d" % (os.getpid(), RUNS)
        self.term = term
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\nset -g default-terminal %s\nset -g escape-time 0\n" % term)
        self.env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        self.env.pop("TMUX", None)
        self.conf = conf
        self.cols, self.rows = cols, rows

    def tmux(self, *args, check_rc=True):
        r = subprocess.run(["tmux", "-u", "-L", self.name, "-f", self.conf] + list(args), env=self.env,
                           capture_output=True, text=True, timeout=20)
        if check_rc and r.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (args, r.stderr))
        return r.stdout

    def start(self, demo_args):
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write("cd %s\nstty -g > before\n%s --out out %s 2> err\necho $? > rc\nstty -g > after\nsleep 60\n"
                    % (self.dir, DEMO, demo_args))
        self.tmux("new-session", "-d", "-x", str(self.cols), "-y", str(self.rows), "sh %s" % script)

    def screen(self):
        return [l.rstrip() for l in self.tmux("capture-pane", "-p").split("\n")]

    def styled(self):
        """The pane with its colours as escape sequences (tmux's own form)."""
        return self.tmux("capture-pane", "-e", "-p").split("\n")

    def row(self, r):
        s = self.screen()
        return s[r] if r < len(s) else ""

    def wait(self, pred, what, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            try:
                if pred(self.screen()):
                    return True
            except IndexError:
                pass
            time.sleep(0.05)
        print("\n".join(self.screen()))
        return check(False, "%s (TERM=%s): %s" % (self.name, self.term, what))

    def wait_row(self, r, text, what, timeout=10.0):
        return self.wait(lambda s: text in s[r], what + ": row %d has %r" % (r, text), timeout)

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def text(self, t):
        self.tmux("send-keys", "-l", t)

    def file(self, name, timeout=10.0):
        path = os.path.join(self.dir, name)
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(path):
                time.sleep(0.1)
                with open(path) as f:
                    return f.read()
            time.sleep(0.05)
        check(False, "%s (TERM=%s): no file %s" % (self.name, self.term, name))
        return None

    def modes_kept(self, what):
        before, after = self.file("before"), self.file("after")
        check(before is not None and before == after, "%s (TERM=%s): terminal modes after %s: %r, before %r"
              % (self.name, self.term, what, after, before))

    def close(self):
        self.tmux("kill-server", check_rc=False)
        shutil.rmtree(self.dir, ignore_errors=True)


def normal_run(term):
    p = Pane(term)
    try:
        p.start("")
        # the pull-down under the bar is open at once
        p.wait_row(3, "║│Form    │", "the menu")
        p.wait_row(1, "║ DEMO", "the bar")
        p.keys("C-c")  # raw mode: a key (3), not a signal
        time.sleep(0.2)
        p.wait(lambda s: s[24] == "Fill in the form", "the item's prompt on the bottom line")
        # attribute 0x70 is black on white, the hot-key mark 6 brown (yellow)
        styled = p.styled()
        check("\x1b[30m\x1b[47mForm    " in styled[3], "%s: the current item in black on white: %r" % (term, styled[3]))
        check("\x1b[33mE" in styled[4], "%s: the hot-key mark in brown: %r" % (term, styled[4]))
        p.keys("Enter")
        p.wait_row(4, "╔════════════════════ Entry ═════════════════════╗", "the form's window")
        p.wait_row(24, "Name of the design, upper case.", "the field's status")
        p.text("abcd")
        p.keys("BSpace")
        p.wait_row(6, "║└║  Name    ABC ", "'!' shows upper case, Backspace (127) erases")
        p.keys("Home", "DC", "End")
        p.text("x")
        p.wait_row(6, "║└║  Name    BCX ", "Home, Del and End on the terminal")
        p.keys("Enter")
        p.text("1x2")
        p.wait_row(7, "║ ║  Count   12 ", "'9' takes digits only")
        p.keys("BTab")
        p.wait_row(24, "Name of the design, upper case.", "Shift-Tab back to Name")
        p.keys("Tab")
        p.wait_row(24, "A number.", "Tab on to Count")
        today = datetime.date.today().strftime("%m/%d/%y")
        p.wait_row(8, "║ ║  Date    " + today, "the date preset to today")
        p.keys("Enter", "Enter")
        p.text("Q")
        p.wait_row(24, "This field is protected: its value comes from its choices.", "typing refused")
        p.keys("F2")
        p.wait_row(9, "║ ║  Kind" + " " * 9 + "┌────┐", "the pick list beside the field")
        p.wait_row(10, "│PIN │", "its first item")
        p.keys("Down", "Enter")
        p.wait_row(9, "║ ║  Kind    NODE", "the item taken")
        p.wait_row(24, "This field is protected", "the message stays while the cursor stays")
        p.keys("Enter")  # leaving Kind enters the table
        p.wait(lambda s: "protected" not in s[24], "the message cleared when the cursor moves on")
        p.text("clk")
        p.keys("Tab")
        p.text("1")
        p.keys("Tab")
        p.text("D0")
        p.keys("Tab")
        p.text("2")
        p.keys("Tab", "Down", "Down", "Down")
        p.text("q7")
        # rows 4 to 6 shown after scrolling, the row numbers in the skipped column
        # (the row number "%3d" at table column 20, screen columns 25 to 27)
        p.wait_row(15, "║   │q7" + " " * 20 + "6", "the table scrolled")
        p.wait_row(13, "║   │" + " " * 22 + "4", "the table's top row")
        p.keys("C-Home")  # leaves the table upward: back on Kind
        p.keys("F10")
        out = p.file("out")
        rc = p.file("rc")
        check(rc is not None and rc.strip() == "0", "%s: exit code %r" % (term, rc))
        want = ("ending=accepted\nname=BCX\ncount=12\ndate=%s\nkind=NODE\n"
                "row 1=clk,1\nrow 2=D0,2\nrow 6=q7,\n" % today)
        check(out == want, "%s: printed values %r" % (term, out))
        p.modes_kept("a normal end")
    finally:
        p.close()


def signal_run(term, sig=signal.SIGTERM):
    p = Pane(term)
    try:
        p.start("--pidfile pid")
        p.wait_row(3, "║│Form    │", "the menu")
        p.keys("Enter")
        p.wait_row(4, "Entry", "the form")
        pid = int(p.file("pid"))
        os.kill(pid, sig)
        rc = p.file("rc")
        check(rc is not None and rc.strip() == str(128 + sig), "%s: %s exit status %r" % (term, sig.name, rc))
        p.modes_kept(sig.name)
    finally:
        p.close()


def exec_run(term):
    p = Pane(term)
    try:
        p.start("--exec /bin/sh -c 'stty -g > execmodes'")
        p.wait_row(3, "║│Form    │", "the menu")
        # made smaller: the message, the key held, all drawn again
        p.tmux("resize-window", "-x", "70", "-y", "20")
        p.wait_row(0, "The screen needs 80 columns and 25 rows; this one has 70 and 20.", "the too-small message")
        p.keys("Down")
        time.sleep(0.3)
        p.tmux("resize-window", "-x", "80", "-y", "25")
        p.wait_row(3, "║│Form    │", "redrawn when it fits")
        p.wait(lambda s: s[24] == "Run the other program", "the held key moved to Exec")
        p.keys("Enter")
        modes = p.file("execmodes")
        rc = p.file("rc")
        check(rc is not None and rc.strip() == "0", "%s: exit code after the exec %r" % (term, rc))
        before = p.file("before")
        check(modes == before, "%s: modes seen by the program started: %r, before %r" % (term, modes, before))
        p.modes_kept("an exec")
    finally:
        p.close()


def leave_run(term, how, status):
    p = Pane(term)
    try:
        p.start(how)
        p.wait_row(3, "║│Form    │", "the menu")
        p.keys("End", "Enter")  # "Quit", which leaves by the way asked
        rc = p.file("rc")
        check(rc is not None and rc.strip() == str(status), "%s %s: exit status %r" % (term, how, rc))
        p.modes_kept(how)
    finally:
        p.close()


def mono_run(term):
    """A terminal without colours: attributes as reverse and bold."""
    p = Pane(term)
    try:
        p.start("")
        p.wait_row(3, "║│Form    │", "the menu")
        styled = p.styled()
        check("\x1b[7mForm    " in styled[3], "%s: the current item in reverse: %r" % (term, styled[3]))
        p.keys("End", "Enter")
        rc = p.file("rc")
        check(rc is not None and rc.strip() == "0", "%s: exit code %r" % (term, rc))
        p.modes_kept("a normal end")
    finally:
        p.close()


def small_run(term):
    p = Pane(term, 79, 24)
    try:
        p.start("")
        rc = p.file("rc")
        check(rc is not None and rc.strip() == "1", "%s 79x24: exit code %r" % (term, rc))
        err = p.file("err") or ""
        check("needs a terminal of 80 columns and 25 rows; this one has 79 columns and 24 rows" in err,
              "%s 79x24: message %r" % (term, err))
        check(not any("Kit Demo" in l for l in p.screen()), "%s 79x24: something was drawn" % term)
        p.modes_kept("a refusal")
    finally:
        p.close()


def main():
    if not shutil.which("tmux"):
        print("tmux is missing (scripts/setup.sh installs it)")
        return 1
    for term in ("tmux-256color", "screen"):
        normal_run(term)
        signal_run(term)
        exec_run(term)
        small_run(term)
        leave_run(term, "--exit", 3)
        leave_run(term, "--throw", 128 + signal.SIGABRT)
    mono_run("vt100")
    for sig in (signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGSEGV):
        signal_run("tmux-256color", sig)
    print("%d passed, %d failed" % (RUNS - len(FAILS) if len(FAILS) <= RUNS else 0, len(FAILS)))
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main())
