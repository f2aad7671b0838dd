#!/usr/bin/env python3
"""handoff on a real terminal: the built program in tmux (a private server,
80 by 25) against a device programmer on a pseudo-terminal played by this
script. The programmer answers what is typed, records every byte it gets,
and pauses the sending with XOFF and XON. Checks: typed keys reach it,
received text reaches the screen and the capture file, a JEDEC file larger
than the pseudo-terminal's buffer arrives byte for byte across the pauses,
a setup change writes HANDOFF.DAT, F10 ends with exit code 0 and the
terminal is given back in its own modes.

usage: tmux_e2e.py <handoff executable>
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

XOFF, XON = b"\x13", b"\x11"


def large_jedec():
    body = b"\x02Device large test\r\n*QP84* QF40000* F0*\r\n"
    for row in range(500):
        fuses = "".join("1" if (row * 7 + i * 3) % 5 < 2 else "0" for i in range(80))
        body += ("L%05d %s*\r\n" % (row * 80, fuses)).encode()
    body += b"C1234*\r\n\x03"
    return body + ("%04X\r\n" % (sum(body) & 0xFFFF)).encode()


class Programmer(threading.Thread):
    """The far end of the line: records, answers, pauses."""

    def __init__(self, master):
        super().__init__(daemon=True)
        self.master = master
        self.got = bytearray()
        self.lock = threading.Lock()
        self.stop = False
        self.pauses = []       # [after, hold_s]: XOFF after that many bytes, XON hold_s later
        self.held = []         # (count at start of the hold + settle, count at its end)
        self.answered = False

    def received(self):
        with self.lock:
            return bytes(self.got)

    def read_some(self, timeout):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return
        try:
            data = os.read(self.master, 4096)
        except OSError:
            time.sleep(0.01)
            return
        with self.lock:
            self.got += data

    def run(self):
        while not self.stop:
            self.read_some(0.02)
            got = self.received()
            if not self.answered and got.endswith(b"HELLO\r"):
                self.answered = True
                os.write(self.master, b"PROGRAMMER READY\r\n")
            while self.pauses and len(got) >= self.pauses[0][0]:
                _, hold = self.pauses.pop(0)
                os.write(self.master, XOFF)
                end = time.monotonic() + hold
                settle = time.monotonic() + 0.15
                while time.monotonic() < settle:
                    self.read_some(0.01)
                start = len(self.received())
                while time.monotonic() < end:
                    self.read_some(0.01)
                self.held.append((start, len(self.received())))
                os.write(self.master, XON)
                got = self.received()


class Session:
    def __init__(self, exe, work, slave):
        self.server = "handoff-e2e-%d" % os.getpid()
        self.work = work
        script = os.path.join(work, "run.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n")
            f.write("export KAVRIN_COM1='%s'\n" % slave)
            f.write("stty -a > stty-before.txt\n")
            f.write("'%s'\necho $? > rc.txt\n" % exe)
            f.write("stty -a > stty-after.txt\n")
            f.write("sleep 30\n")
        os.chmod(script, 0o755)
        self.tmux("new-session", "-d", "-s", "e2e", "-x", "80", "-y", "25", "-c", work, script)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.server, "-f", "/dev/null", *args],
                              check=True, capture_output=True, text=True).stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "e2e", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "e2e", "-l", text)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "e2e").split("\n")

    def wait_screen(self, text, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if any(text in row for row in self.screen()):
                return
            time.sleep(0.05)
        raise AssertionError("screen never showed %r:\n%s" % (text, "\n".join(self.screen())))

    def close(self):
        subprocess.run(["tmux", "-L", self.server, "kill-server"], capture_output=True)


def wait_for(what, cond, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if cond():
            return
        time.sleep(0.05)
    raise AssertionError("never came true: " + what)


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def main():
    exe = os.path.abspath(sys.argv[1])
    if shutil.which("tmux") is None:
        print("tmux is not installed (scripts/setup.sh installs it)")
        return 1
    # Without a terminal: a message, exit code 1, nothing opened or written.
    bare = tempfile.mkdtemp(prefix="handoff-bare-")
    try:
        with open(os.path.join(bare, "ZZZ.INP"), "w") as f:
            f.write("x.jed\n")
        r = subprocess.run([exe], cwd=bare, stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        check(r.returncode == 1, "exit code without a terminal: %d" % r.returncode)
        check(b"terminal" in r.stderr, "message: %r" % r.stderr)
        check(os.listdir(bare) == ["ZZZ.INP"], "files: %r" % os.listdir(bare))
    finally:
        shutil.rmtree(bare, ignore_errors=True)

    work = tempfile.mkdtemp(prefix="handoff-e2e-")
    master, slave = os.openpty()
    slave_path = os.ttyname(slave)
    jedec = large_jedec()
    with open(os.path.join(work, "LARGE.JED"), "wb") as f:
        f.write(jedec)
    with open(os.path.join(work, "ZZZ.INP"), "wb") as f:
        f.write(b"large.jed\r\n")
    programmer = Programmer(master)
    programmer.start()
    session = Session(exe, work, slave_path)
    try:
        # Start-up: no HANDOFF.DAT, so the default is written and used.
        session.wait_screen("Proceed...")
        check(session.screen()[24].startswith("F1-Send file  F2-SETUP  F3-VIEW  F4-CAPT  F9-New Filename  F10-Exit"),
              "status line: %r" % session.screen()[24])
        with open(os.path.join(work, "HANDOFF.DAT"), "rb") as f:
            check(f.read() == b"COM1: 2400,E,7,1\r\n", "default HANDOFF.DAT")

        # Typed keys go to the programmer as DOS codes; its answer shows.
        session.type("X")
        session.keys("BSpace")
        session.keys("Escape")
        wait_for("X, Backspace, Esc", lambda: len(programmer.received()) >= 3)
        session.type("HELLO")
        session.keys("Enter")
        session.wait_screen("PROGRAMMER READY")
        check(programmer.received() == b"X\x08\x1bHELLO\r", "typed: %r" % programmer.received())

        # Capture: received text into the file, CR LF at each line end.
        session.keys("F4")
        session.wait_screen("DATA CAPTURE: IBM Filename? ")
        session.type("cap.txt")
        session.keys("Enter")
        wait_for("CAPT on the status line", lambda: session.screen()[24][74:78] == "CAPT")
        os.write(master, b"LINE ONE\r\nLINE TWO\r\n")
        session.wait_screen("LINE TWO")
        session.keys("F4")
        wait_for("CAPT off", lambda: session.screen()[24][74:78].strip() == "")
        with open(os.path.join(work, "cap.txt"), "rb") as f:
            captured = f.read()
        check(captured == b"LINE ONE\r\nLINE TWO\r\n", "capture file: %r" % captured)

        # Sending across two pauses of the programmer.
        before = len(programmer.received())
        programmer.pauses = [[before + 12000, 0.5], [before + 30000, 0.5]]
        session.keys("F1")
        session.wait_screen(" End Transmision...", timeout=60)
        wait_for("the whole file", lambda: len(programmer.received()) >= before + len(jedec))
        time.sleep(0.2)
        sent = programmer.received()[before:]
        check(sent == jedec, "sent %d bytes of %d, equal: %s" % (len(sent), len(jedec), sent == jedec))
        check(len(programmer.held) == 2, "pauses: %r" % programmer.held)
        for start, end in programmer.held:
            check(start == end, "bytes came during a pause: %r" % programmer.held)

        # The setup: COM2, the rest as it was, saved.
        session.keys("F2")
        session.wait_screen("SETUP PROGRAM FOR KAVRIN COMMUNICATION..")
        session.keys("Space")
        wait_for("COM2 shown", lambda: session.screen()[11][40:45] == "COM2:")
        for _ in range(5):
            session.keys("Enter")
        session.wait_screen("New values ok (Y/N) ? ")
        session.type("y")
        session.keys("Enter")
        session.wait_screen("Make these changes permanent (Y/N) ? ")
        session.type("y")
        session.keys("Enter")
        wait_for("HANDOFF.DAT saved", lambda: open(os.path.join(work, "HANDOFF.DAT"), "rb").read()
                 == b"COM2: 2400 ,E, 7 , 1 \r\n")
        session.wait_screen("F1-Send file")

        # F10: the closing frame, exit code 0, the terminal as it was.
        session.keys("F10")
        session.wait_screen("Thank you for using ZRT products")
        rc_file = os.path.join(work, "rc.txt")
        wait_for("the program ended", lambda: os.path.exists(os.path.join(work, "stty-after.txt"))
                 and os.path.getsize(os.path.join(work, "stty-after.txt")) > 0)
        with open(rc_file) as f:
            rc = f.read().strip()
        check(rc == "0", "exit code %s" % rc)
        with open(os.path.join(work, "stty-before.txt")) as f:
            modes_before = f.read()
        with open(os.path.join(work, "stty-after.txt")) as f:
            modes_after = f.read()
        check(modes_before == modes_after, "terminal modes changed:\n%s\n%s" % (modes_before, modes_after))
        check(programmer.received()[before + len(jedec):] == b"", "bytes after the send")
    finally:
        session.close()
        programmer.stop = True
        programmer.join(2)
        os.close(master)
        os.close(slave)
        shutil.rmtree(work, ignore_errors=True)
    print("handoff end to end: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
