#!/usr/bin/env python3
"""zlmform driven for real in a terminal: a private tmux server runs it on
an 80x25 window, keys go in with send-keys, the screen is read back with
capture-pane. Every wait is bounded and the server is killed at the end.

usage: tmux_run.py ZLMFORM STANDIN DATA_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ZLMFORM, STANDIN, DATA = (os.path.abspath(a) for a in sys.argv[1:4])
SERVER = "kvzlmform%d" % os.getpid()
FAILURES = []


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SERVER, *args], check=check, capture_output=True, text=True, timeout=20)


def screen():
    return tmux("capture-pane", "-p", "-t", "run").stdout


def wait_for(text, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        if text in screen():
            return True
        time.sleep(0.05)
    return False


def expect_screen(text, what):
    if not wait_for(text):
        FAILURES.append("%s: %r not on the screen:\n%s" % (what, text, screen()))
        return False
    return True


def keys(*k):
    for key in k:
        tmux("send-keys", "-t", "run", key)
        time.sleep(0.03)


def text(t):
    tmux("send-keys", "-t", "run", "-l", t)
    time.sleep(0.03)


def start(workdir, args, term="tmux-256color"):
    env = "ZLMFORM_STANDIN_OUT=%s/standin.out TERM=%s" % (workdir, term)
    quoted = " ".join("'%s'" % a for a in args)
    # The terminal's modes before and after: zlmform gives them back as
    # they were, also when the next program takes its place.
    command = ("cd '%s' && stty -g > stty.before; env %s '%s' %s 2>stderr.txt; code=$?; stty -g > stty.after; "
               "echo $code > exit.txt; sleep 30" % (workdir, env, ZLMFORM, quoted))
    # A server killed just before may still be going away: try again.
    for attempt in range(20):
        if tmux("new-session", "-d", "-s", "run", "-x", "80", "-y", "25", command, check=False).returncode == 0:
            return
        time.sleep(0.1)
    raise RuntimeError("tmux did not start")


def stop():
    tmux("kill-server", check=False)


def check_modes(work, what):
    before, after = os.path.join(work, "stty.before"), os.path.join(work, "stty.after")
    if os.path.exists(after) and read(before) != read(after):
        FAILURES.append("%s: terminal modes not given back: %r / %r" % (what, read(before), read(after)))


def wait_file(path, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.1)
            return True
        time.sleep(0.05)
    return False


def read(path):
    with open(path, "rb") as f:
        return f.read()


def expected_design(date):
    """The design file of the full run, from the file format by hand."""
    s = " "
    d = "-"
    return ("".join([
        ";KAVRIN Design Description\n\n",
        ";" + d * 34 + " Declaration Segment " + d * 12 + "\n",
        "TITLE    Counter\n",
        "PATTERN  P-7\n",
        "REVISION B\n",
        "AUTHOR   Ann\n",
        "COMPANY  Works\n",
        "DATE     " + date + "\n",
        "\nCHIP  _OUT  VEXA116\n\n",
        ";" + d * 34 + " PIN Declarations " + d * 15 + "\n",
        # row 1: PIN 2 CLK, no storage, I/O INPUT
        "PIN " + s + "2" + s * 9 + s + "CLK" + s * 13 + s + s * 4 + s + s * 16 + s * 10 + " ; " + "INPUT" + s + "\n",
        # row 2: the P/N, storage and I/O of row 1 come back; NODE chosen
        "NODE" + s + "3..4" + s * 6 + s + "Q[0..1]" + s * 9 + s + "PAIR" + s + "CLK" + s * 13 + "REG" + s * 7 +
        " ; " + "OUTPUT" + "\n",
        "\n",
        ";" + d * 35 + " Boolean Equation Segment " + d * 6 + "\n", "EQUATIONS\n\n",
        ";" + d * 35 + " Simulation Segment " + d * 12 + "\n", "SIMULATION\n\n",
        ";" + d * 67 + "\n",
    ])).encode()


def today():
    return time.strftime("%m/%d/%y")


def full_run(base):
    """Header, both device lists, two table rows, save and hand-over."""
    work = os.path.join(base, "full")
    os.makedirs(work)
    start(work, [STANDIN, "OUT.ZLM", DATA])
    if not expect_screen("ZLM Declaration Segment", "full run start"):
        return
    expect_screen("Enter Header Data.", "header status")
    keys("F1")                         # the Title topic in the help window
    if expect_screen(" HELP ", "help window title"):
        expect_screen("The title of the design", "Title help text")
    keys("Enter")
    text("Counter"); keys("Enter")
    text("P-7"); keys("Enter")
    text("B"); keys("Enter")
    text("Ann"); keys("Enter")
    text("Works"); keys("Enter")
    expect_screen(today(), "today's date")
    keys("Enter")                      # Date kept
    expect_screen("_OUT", "ChipName default")
    keys("Enter")                      # ChipName kept; the device list opens
    if not expect_screen("KVL22P10", "first device list"):
        return
    expect_screen("Select Device.", "device status")
    keys(*["Down"] * 11)
    if not expect_screen("more ...", "first device list's last item"):
        return
    keys("Enter")                      # "more ..." leads to the second list
    if not expect_screen("VEXA116", "second device list"):
        return
    keys("Enter")                      # VEXA116
    keys("Enter")                      # leave Device: into the table
    if not expect_screen("Enter PIN/NODE Data.", "table status"):
        return
    keys("Enter")                      # P/N PIN (the default)
    text("2"); keys("Enter")
    text("CLK"); keys("Enter")
    keys("Enter")                      # no pair
    keys("Enter")                      # no storage
    keys("F2")                         # I/O list: INPUT
    expect_screen("OUTPUT", "I/O list")
    keys("Enter", "Enter")             # take INPUT, on to row 2
    keys("F2", "Down", "Enter")        # P/N list: NODE
    keys("Enter")
    text("3..4"); keys("Enter")
    text("Q[0..1]"); keys("Enter")
    text("CLK"); keys("Enter")
    keys("F2", "Down", "Enter", "Enter")   # storage REG
    keys("F2", "Down", "Enter")        # I/O OUTPUT
    keys("F10")
    if not wait_file(os.path.join(work, "standin.out")):
        FAILURES.append("full run: the stand-in was not started:\n" + screen())
        return
    got = read(os.path.join(work, "standin.out")).decode().split("\n")
    if got[:3] != ["2", ".", "OUT.ZLM"]:
        FAILURES.append("full run: the stand-in got %r" % got)
    if not wait_file(os.path.join(work, "exit.txt")) or read(os.path.join(work, "exit.txt")).strip() != b"0":
        FAILURES.append("full run: exit code of the stand-in's run is not 0")
    check_modes(work, "full run")
    design = os.path.join(work, "OUT.ZLM")
    if not os.path.exists(design):
        FAILURES.append("full run: no OUT.ZLM")
    elif read(design) != expected_design(today()):
        FAILURES.append("full run: OUT.ZLM differs:\n%s\nexpected:\n%s" % (read(design).decode(), expected_design(today()).decode()))


def abort_runs(base):
    """Esc with N returns with the values kept; Esc with y writes nothing."""
    work = os.path.join(base, "abort")
    os.makedirs(work)
    start(work, [STANDIN, "ABORT.ZLM", DATA])
    if not expect_screen("ZLM Declaration Segment", "abort run start"):
        return
    text("Kept title")
    keys("Escape")
    if expect_screen("Abort!", "abort box") and expect_screen("Are You Sure? Y/N", "abort prompt"):
        expect_screen("Quitting 'New Design File' option.", "abort status")
    keys("n", "Enter")
    if not expect_screen("Kept title", "values kept after N"):
        return
    keys("Escape")
    expect_screen("Are You Sure? Y/N", "abort prompt again")
    keys("y", "Enter")
    if not wait_file(os.path.join(work, "exit.txt")):
        FAILURES.append("abort run: zlmform did not end:\n" + screen())
        return
    if read(os.path.join(work, "exit.txt")).strip() != b"0":
        FAILURES.append("abort run: exit code %r" % read(os.path.join(work, "exit.txt")))
    check_modes(work, "abort run")
    for name in ("ABORT.ZLM", "standin.out"):
        if os.path.exists(os.path.join(work, name)):
            FAILURES.append("abort run: %s exists" % name)


def hand_over_fails(base):
    """A next program that cannot be started: the file is saved, exit 0."""
    work = os.path.join(base, "nostart")
    os.makedirs(work)
    start(work, ["/no/such/program", "SAVED.ZLM", DATA])
    if not expect_screen("ZLM Declaration Segment", "no-start run"):
        return
    keys(*["Enter"] * 7)
    if not expect_screen("KVL22P10", "no-start run device list"):
        return
    keys("Enter", "F10")
    if not wait_file(os.path.join(work, "exit.txt")):
        FAILURES.append("no-start run: zlmform did not end:\n" + screen())
        return
    if read(os.path.join(work, "exit.txt")).strip() != b"0":
        FAILURES.append("no-start run: exit code %r" % read(os.path.join(work, "exit.txt")))
    check_modes(work, "no-start run")
    saved = os.path.join(work, "SAVED.ZLM")
    if not os.path.exists(saved) or b"CHIP  _SAVED  KVL18V8\n" not in read(saved):
        FAILURES.append("no-start run: SAVED.ZLM missing or wrong")


def missing_files(base):
    """A missing help or list file: exit 1 and the message on stderr."""
    for missing in ("ZLMFORM.HLP", "TXT.KVL"):
        work = os.path.join(base, "missing-" + missing)
        data = os.path.join(work, "data")
        os.makedirs(data)
        for name in ("ZLMFORM.HLP", "TXT.KVL"):
            if name != missing:
                shutil.copy(os.path.join(DATA, name), data)
        start(work, [STANDIN, "X.ZLM", data])
        if not wait_file(os.path.join(work, "exit.txt")):
            FAILURES.append("missing %s: zlmform did not end" % missing)
            stop()
            continue
        code = read(os.path.join(work, "exit.txt")).strip()
        err = read(os.path.join(work, "stderr.txt"))
        want = ("Unable to read file: %s/%s\n\n" % (data, missing)).encode()
        if code != b"1" or err != want:
            FAILURES.append("missing %s: exit %r, stderr %r" % (missing, code, err))
        stop()


def main():
    if shutil.which("tmux") is None:
        print("tmux is not installed")
        return 1
    base = tempfile.mkdtemp(prefix="kv-zlmform-tmux-")
    try:
        for scenario in (full_run, abort_runs, hand_over_fails, missing_files):
            try:
                scenario(base)
            finally:
                stop()
    finally:
        stop()
        shutil.rmtree(base, ignore_errors=True)
    for f in FAILURES:
        print("FAIL:", f)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
