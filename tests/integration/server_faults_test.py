#!/usr/bin/env python3
"""Mailings by `tessaline-cli send` through servers that misbehave (tests/support/
fault_smtp_server.py on 127.0.0.1), and the other faults a mailing meets: no address may be
mailed twice, nor silently never mailed; every ending must say what happened.

Usage: server_faults_test.py TESSALINE_CLI
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

CLI = None
HERE = os.path.dirname(os.path.abspath(__file__))
FAULT_SERVER = os.path.join(HERE, "..", "support", "fault_smtp_server.py")


class FaultServer:
    def __init__(self, folder, *options):
        self.record = os.path.join(folder, "server-%d.jsonl" % time.monotonic_ns())
        self.process = subprocess.Popen(
            [sys.executable, FAULT_SERVER, "--record", self.record, *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)

    def records(self):
        """What the server noted of every message it kept."""
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return [json.loads(line) for line in f if line.strip()]

    def messages(self):
        """The recipients of every message the server kept."""
        return [record["rcpt"] for record in self.records()]

    def received(self):
        counts = {}
        for rcpt in self.messages():
            for address in rcpt:
                counts[address] = counts.get(address, 0) + 1
        return counts


class ServerFaultsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tessaline-faults-")
        self.env = dict(os.environ, HOME=self.dir, TESSALINE_HOME=os.path.join(self.dir, "home"),
                        XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_DATA_HOME=os.path.join(self.dir, "data"), LC_ALL="C.UTF-8", TZ="UTC")
        self.servers = []
        self.settings(store=True)

    def tearDown(self):
        for server in self.servers:
            server.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def settings(self, store, deferred_retry=0, eight_bit=False):
        folder = os.path.join(self.dir, "config", "tessaline")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "registry.ini"), "w") as f:
            f.write("[Software\\Tazu Software\\Tessaline\\Send]\nQuickSend=bool:1\n"
                    "PauseCount=int:100000\nEmailsDbUse=bool:%d\nLogUse=bool:1\n"
                    "DeferredRetry=int:%d\n" % (store, deferred_retry))
            if eight_bit:
                # The default setup options (6) and the 8-bit bodies (8).
                f.write("[Software\\Tazu Software\\Tessaline\\Options]\nSetup=int:14\n")

    def server(self, *options):
        server = FaultServer(self.dir, *options)
        self.servers.append(server)
        return server

    def cli(self, *args, **kwargs):
        return subprocess.run([CLI, *args], env=kwargs.get("env", self.env), cwd=self.dir,
                              capture_output=True, text=True, timeout=kwargs.get("timeout", 120))

    def addresses(self, count, prefix="p"):
        return ["%s%03d@example.org" % (prefix, n) for n in range(count)]

    def project(self, name, server, addresses, personalised=True, *options):
        folder = os.path.dirname(os.path.join(self.dir, name))
        os.makedirs(folder, exist_ok=True)
        recipients = os.path.join(folder, "list.csv")
        with open(recipients, "w") as f:
            f.write("Nom;Email\n" + "".join("N%d;%s\n" % (i, a) for i, a in enumerate(addresses)))
        made = self.cli("project", "new", name, "--smtp", "127.0.0.1:%d" % server.port,
                        "--smtp-sender", "bounce@example.org", "--sender", "shop@example.org",
                        "--recipients", recipients,
                        "--subject", "Bonjour {Nom}" if personalised else "Nouvelles", *options)
        self.assertEqual(made.returncode, 0, made.stderr)
        return name

    def assertOnceEach(self, server, addresses):
        received = server.received()
        self.assertEqual(sorted(a for a, n in received.items() if n > 1), [], "mailed twice")
        self.assertEqual(sorted(set(addresses) - set(received)), [], "never mailed")
        for rcpt in server.messages():
            self.assertEqual(len(rcpt), len(set(rcpt)), "one address twice in a message")

    def test_a_reply_lost_after_the_data_is_never_sent_again_blindly(self):
        for personalised, lost in ((True, "3,7"), (False, "1")):
            with self.subTest(personalised=personalised):
                server = self.server("--lose-reply-after-dot", lost)
                addresses = self.addresses(100, "m" if personalised else "q")
                name = "lost-%d.mlg" % personalised
                self.project(name, server, addresses, personalised)
                sent = self.cli("send", name)
                self.assertEqual(sent.returncode, 0, sent.stdout + sent.stderr)
                self.assertOnceEach(server, addresses)
                uncertain = self.cli("send", name, "--uncertain").stdout.split()
                expected = 2 if personalised else 100
                self.assertEqual(len(uncertain), expected, uncertain)
                self.assertIn("%d deliveries uncertain" % expected, sent.stdout.splitlines()[-1])
                # Sending again serves nobody twice; only the explicit demand re-sends them.
                again = self.cli("send", name)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertIn("nothing sent", again.stdout.splitlines()[-1])
                self.assertOnceEach(server, addresses)
                retried = self.cli("send", name, "--retry-uncertain")
                self.assertEqual(retried.returncode, 0, retried.stderr)
                self.assertEqual(self.cli("send", name, "--uncertain").stdout, "")
                self.assertEqual(sum(server.received().values()), 100 + expected)

    def test_8bit_bodies_go_only_to_a_server_that_offers_8bitmime(self):
        self.settings(store=False, eight_bit=True)
        body = os.path.join(self.dir, "body.txt")
        with open(body, "w", encoding="utf-8") as f:
            f.write("Café crème pour {Nom}\n")
        for offered in (True, False):
            with self.subTest(offered=offered):
                server = self.server() if offered else self.server("--no-8bitmime")
                addresses = self.addresses(5, "e" if offered else "n")
                name = "eight-%d.mlg" % offered
                self.project(name, server, addresses, True, "--text", body, "--charset", "UTF-8")
                sent = self.cli("send", name)
                self.assertEqual(sent.returncode, 0, sent.stdout + sent.stderr)
                self.assertOnceEach(server, addresses)
                for record in server.records():
                    self.assertEqual(record["mail"], "BODY=8BITMIME" if offered else "")
                    self.assertEqual(record["eightbit"], offered)

    def test_too_many_recipients_sends_the_rest_in_the_next_transactions(self):
        server = self.server("--max-rcpt", "20")
        addresses = self.addresses(100)
        self.project("quick.mlg", server, addresses, False)
        sent = self.cli("send", "quick.mlg")
        self.assertEqual(sent.returncode, 0, sent.stderr)
        self.assertOnceEach(server, addresses)
        self.assertEqual([len(rcpt) for rcpt in server.messages()], [20] * 5)
        self.assertIn("100 sent, 0 errors", sent.stdout.splitlines()[-1])

    def test_greylisted_addresses_are_tried_again_and_never_lost(self):
        addresses = self.addresses(60)
        greylisted = addresses[10:30]
        # Deferred once: the try at the end of the session delivers them.
        server = self.server("--defer", ",".join(greylisted), "--defer-times", "1")
        self.project("grey.mlg", server, addresses, False)
        sent = self.cli("send", "grey.mlg")
        self.assertEqual(sent.returncode, 0, sent.stderr)
        self.assertOnceEach(server, addresses)
        # Deferred always: left for the next session, which tries them first.
        self.settings(store=True, deferred_retry=-1)
        stubborn = self.server("--defer", ",".join(greylisted))
        self.project("stubborn.mlg", stubborn, addresses, False)
        sent = self.cli("send", "stubborn.mlg")
        self.assertEqual(sent.returncode, 0, sent.stderr)
        self.assertIn("20 addresses deferred", sent.stdout.splitlines()[-1])
        self.assertEqual(sorted(stubborn.received()), sorted(set(addresses) - set(greylisted)))
        kind = self.server()
        moved = self.cli("project", "set", "stubborn.mlg", "--smtp", "127.0.0.1:%d" % kind.port)
        self.assertEqual(moved.returncode, 0, moved.stderr)
        again = self.cli("send", "stubborn.mlg")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(sorted(kind.received()), sorted(greylisted))
        self.assertOnceEach(kind, greylisted)

    def test_one_session_per_project_and_a_shared_store_that_loses_nothing(self):
        server = self.server("--delay", "0.01")
        first, second = self.addresses(60, "a"), self.addresses(60, "b")
        self.project("one.mlg", server, first)
        self.project("two/one.mlg", server, second)  # same name, another folder
        running = subprocess.Popen([CLI, "send", "one.mlg"], env=self.env, cwd=self.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        while not server.messages() and running.poll() is None:
            time.sleep(0.01)
        twice = self.cli("send", "one.mlg")
        self.assertEqual(twice.returncode, 1, twice.stdout + twice.stderr)
        # Whatever the language, the message names the process that sends the project.
        self.assertIn(" %d)" % running.pid, twice.stderr)
        other = self.cli("send", "two/one.mlg")
        self.assertEqual(other.returncode, 0, other.stderr)
        out, err = running.communicate(timeout=120)
        self.assertEqual(running.returncode, 0, out + err)
        self.assertOnceEach(server, first + second)
        # Both sessions' records are in the store: sending either again serves nobody.
        for name in ("one.mlg", "two/one.mlg"):
            again = self.cli("send", name)
            self.assertIn("nothing sent", again.stdout.splitlines()[-1], again.stdout)
        self.assertEqual(sum(server.received().values()), 120)
        stored = os.path.join(self.dir, "data")
        self.assertEqual([f for _, _, files in os.walk(stored) for f in files
                          if f.startswith("1.")], [])

    def test_addresses_that_could_carry_commands_never_reach_the_server(self):
        server = self.server()
        bad = ["b@example.org> NOTIFY=SUCCESS ORCPT=rfc822:x@evil.example", "<c@example.org>",
               "v\x0bt@example.org", "sp ace@example.org", "x" * 250 + "@example.org"]
        good = ["good@example.org", "fine@example.org"]
        # An address repeated on the next line in quick mode: never two RCPT in one message.
        self.project("inject.mlg", server, [good[0], good[0]] + bad + [good[1]], False)
        sent = self.cli("send", "inject.mlg")
        self.assertEqual(sent.returncode, 0, sent.stderr)
        self.assertEqual(sorted(server.received()), sorted(good))
        self.assertIn("%d errors" % len(bad), sent.stdout.splitlines()[-1])

    def test_private_secrets_bounded_replies_and_the_offered_login(self):
        env = dict(self.env, SMTP_PASSWORD="s3cret")
        server = self.server("--auth-plain-only", "user:s3cret")
        made = self.cli("project", "new", "auth.mlg", "--smtp", "127.0.0.1:%d" % server.port,
                        "--smtp-sender", "bounce@example.org", "--sender", "shop@example.org",
                        "--smtp-user", "user", "--smtp-password-env", "SMTP_PASSWORD",
                        "--smtp-security", "none", env=env)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.dir, "auth.mlg")).st_mode), 0o600)
        with open(os.path.join(self.dir, "list.csv"), "w") as f:
            f.write("Nom;Email\nA;a@example.org\n")
        self.cli("project", "set", "auth.mlg", "--recipients", "list.csv")
        sent = self.cli("send", "auth.mlg")
        self.assertEqual(sent.returncode, 0, sent.stdout + sent.stderr)
        self.assertEqual(server.received(), {"a@example.org": 1})
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.dir, "auth.mlg")).st_mode), 0o600)

        endless = self.server("--endless-greeting")
        self.project("endless.mlg", endless, ["a@example.org"], True, "--smtp-timeout", "3")
        started = time.monotonic()
        failed = self.cli("send", "endless.mlg", timeout=60)
        self.assertEqual(failed.returncode, 3, failed.stdout + failed.stderr)
        self.assertLess(time.monotonic() - started, 30)

    def test_a_batch_without_its_recipients_file_says_so(self):
        server = self.server()
        self.project("batch.mlg", server, ["a@example.org"])
        with open(os.path.join(self.dir, "batch.sbb"), "w") as f:
            f.write("Project=%s\nRecipients=%s\nActions=Send;Quit\n"
                    % (os.path.join(self.dir, "batch.mlg"), os.path.join(self.dir, "none.csv")))
        run = self.cli("run", "batch.sbb")
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("none.csv does not exist", run.stderr)
        self.assertEqual(server.received(), {})


def main():
    global CLI
    if len(sys.argv) != 2:
        print(__doc__)
        return 64
    CLI = os.path.abspath(sys.argv[1])
    program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
