#!/usr/bin/env python3
"""Hard stops in the middle of a mailing, then the mailing resumed as the README says: every
address must reach Debian's aiosmtpd on 127.0.0.1 exactly once, apart from the uncertain ones
(the connection was lost after their message was sent), which `send --uncertain` lists and no
session sends again.

Each stop is one of: kill -9, SIGTERM (the session ends after the message under way), two
Ctrl-C (the program quits at once). After a stop the mailing goes on with
`tessaline-cli send PROJECT --resume` (or a plain `send` while the project has no resume point,
or when the store of addresses already sent to is on), again and again until it exits 0.

Usage: crash_resume_test.py TESSALINE_CLI [--addresses N] [--stops K] [--kinds LIST] [--seed S]
                             [--mode M]
  LIST: the stops in order, comma-separated (kill, term, ctrl-c twice); with --stops alone, K
  stops of the three kinds in turn, shuffled; without either, kill,kill,term,ctrl-c twice.
  M: "resume" (store off, resumed with --resume), "store" (store on, plain send), "quick" (a
  message that is not personalised, sent in batches, store on), or "all" (the default).
Exits 77 (skipped) when aiosmtpd is missing.
"""
import argparse
import asyncio
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

try:
    from aiosmtpd.controller import Controller
except ImportError:
    # Debian's package lives with the system's interpreter, which may not be the one on PATH.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    print("aiosmtpd is not installed (python3-aiosmtpd)")
    sys.exit(77)

STOPS = ("kill", "term", "ctrl-c twice")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Recorder:
    """Counts the messages each address received; each message takes a little time, so that
    the stops land in the middle of transactions too."""

    def __init__(self, delay):
        self.delay = delay
        self.lock = threading.Lock()
        self.received = {}
        self.messages = 0

    async def handle_DATA(self, server, session, envelope):
        await asyncio.sleep(self.delay)
        with self.lock:
            for address in envelope.rcpt_tos:
                self.received[address] = self.received.get(address, 0) + 1
            self.messages += 1
        return "250 Message accepted"

    def count(self):
        with self.lock:
            return sum(self.received.values())


class Mailing:
    def __init__(self, cli, mode, addresses, rng):
        self.cli, self.mode, self.rng = cli, mode, rng
        self.dir = tempfile.mkdtemp(prefix="tessaline-crash-")
        self.env = dict(os.environ, HOME=self.dir, TESSALINE_HOME=os.path.join(self.dir, "home"),
                        XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_DATA_HOME=os.path.join(self.dir, "data"), LC_ALL="C.UTF-8", TZ="UTC")
        store = mode != "resume"
        os.makedirs(os.path.join(self.dir, "config", "tessaline"))
        with open(os.path.join(self.dir, "config", "tessaline", "registry.ini"), "w") as f:
            f.write("[Software\\Tazu Software\\Tessaline\\Send]\n"
                    "QuickSend=bool:1\nPauseCount=int:100000\nEmailsDbUse=bool:%d\n"
                    "LogUse=bool:1\n" % store)
        self.addresses = ["p%04d@example.org" % n for n in range(addresses)]
        with open(os.path.join(self.dir, "list.csv"), "w") as f:
            f.write("Nom;Email\n" + "".join("N%d;%s\n" % (i, a)
                                            for i, a in enumerate(self.addresses)))
        self.recorder = Recorder(0.002)
        self.port = free_port()
        self.controller = Controller(self.recorder, hostname="127.0.0.1", port=self.port)
        self.controller.start()
        subject = "Nouvelles" if mode == "quick" else "Bonjour {Nom}"
        made = self.run("project", "new", "mailing.mlg", "--smtp", "127.0.0.1:%d" % self.port,
                        "--smtp-sender", "bounce@example.org", "--sender", "shop@example.org",
                        "--recipients", "list.csv", "--subject", subject, "--id", "mailing")
        assert made.returncode == 0, made.stderr

    def close(self):
        self.controller.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def run(self, *args):
        return subprocess.run([self.cli, *args], env=self.env, cwd=self.dir, capture_output=True,
                              text=True, timeout=300)

    def start(self, resume):
        options = ["--resume"] if resume else []
        return subprocess.Popen([self.cli, "send", "mailing.mlg", *options], env=self.env,
                                cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)

    def launch(self):
        """Starts the mailing again as the README says: with the store of addresses already
        sent to on, `send`; without it, `send --resume`, or `send` when the project answers that
        it has no address to resume after (nothing of the list was delivered yet)."""
        if self.mode != "resume":
            return self.start(False)
        before = self.recorder.count()
        process = self.start(True)
        # A refusal comes before anything is sent.
        while process.poll() is None and self.recorder.count() == before:
            time.sleep(0.001)
        if process.poll() is None:
            return process
        out, err = process.communicate()
        if process.returncode == 1 and "no address to resume after" in err:
            return self.start(False)
        return Finished(process.returncode, out, err)

    def stop_once(self, kind):
        """One session stopped by kind after some messages; returns its exit code and output."""
        before = self.recorder.count()
        process = self.launch()
        target = before + self.rng.randint(1, max(2, len(self.addresses) // 8))
        deadline = time.monotonic() + 60
        while (self.recorder.count() < target and process.poll() is None
               and time.monotonic() < deadline):
            time.sleep(0.001)
        if process.poll() is None:
            if kind == "kill":
                process.kill()
            elif kind == "term":
                process.send_signal(signal.SIGTERM)
            else:
                process.send_signal(signal.SIGINT)
                time.sleep(self.rng.random() * 0.01)
                process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=120)
        return process.returncode, out, err

    def finish(self):
        for _ in range(5):
            process = self.launch()
            out, err = process.communicate(timeout=300)
            if process.returncode == 0:
                return out
        raise AssertionError("the mailing never completed:\n" + out + err)


class Finished:
    """A session that ended before it could be stopped, as Popen would show it."""

    def __init__(self, returncode, out, err):
        self.returncode, self.out, self.err = returncode, out, err

    def poll(self):
        return self.returncode

    def communicate(self, timeout=None):
        return self.out, self.err


def check(cli, mode, addresses, kinds, rng):
    mailing = Mailing(cli, mode, addresses, rng)
    try:
        codes = []
        done = False
        for kind in kinds:
            code, out, err = mailing.stop_once(kind)
            codes.append((kind, code))
            # A session that stops cleanly says how far it got.
            if kind == "term" and code == 4:
                assert out.splitlines()[-1].startswith("Stopped after "), out
            # The stop came too late: the mailing is over.
            done = code == 0
            if done:
                break
        if not done:
            mailing.finish()
        uncertain = set(mailing.run("send", "mailing.mlg", "--uncertain").stdout.split())
        received = mailing.recorder.received
        twice = sorted(a for a, n in received.items() if n > 1)
        never = sorted(a for a in mailing.addresses if a not in received and a not in uncertain)
        strangers = sorted(set(received) - set(mailing.addresses))
        print("%s: %d addresses, stops %s: %d messages, %d uncertain, %d twice, %d never"
              % (mode, addresses, codes, mailing.recorder.messages, len(uncertain), len(twice),
                 len(never)))
        assert not twice, "mailed twice: %s" % twice[:20]
        assert not never, "silently never mailed: %s" % never[:20]
        assert not strangers, strangers
        assert uncertain <= set(mailing.addresses), uncertain
    finally:
        mailing.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("cli")
    parser.add_argument("--addresses", type=int, default=300)
    parser.add_argument("--stops", type=int, default=0)
    parser.add_argument("--kinds", default="")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--mode", default="all", choices=("resume", "store", "quick", "all"))
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    print("seed", seed)
    rng = random.Random(seed)
    cli = os.path.abspath(options.cli)
    modes = ("resume", "store", "quick") if options.mode == "all" else (options.mode,)
    for mode in modes:
        if options.kinds or not options.stops:
            # By default two kills at different points, then the two gentler stops.
            kinds = (options.kinds or "kill,kill,term,ctrl-c twice").split(",")
            assert all(kind in STOPS for kind in kinds), kinds
        else:
            kinds = [STOPS[i % len(STOPS)] for i in range(options.stops)]
            rng.shuffle(kinds)
        check(cli, mode, options.addresses, kinds, rng)
    return 0


if __name__ == "__main__":
    sys.exit(main())
