#!/usr/bin/env python3
"""A batch file run by `tessaline-cli run` against a real SMTP server: Debian's aiosmtpd on
127.0.0.1. Every recipient of the list must receive exactly one message, personalised with its
own fields, and the run must exit 0.

Usage: batch_run_test.py TESSALINE_CLI
Exits 77 (skipped) when aiosmtpd is missing.
"""
import asyncio
import email
import email.policy
import os
import signal
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

try:
    from aiosmtpd.controller import Controller
except ImportError:
    # Debian's package lives with the system's interpreter, which may not be the one on PATH.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    print("aiosmtpd is not installed (python3-aiosmtpd)")
    sys.exit(77)

CLI = None

# Last name, first name, address, town: names with accents, so the encoded words are tested.
PEOPLE = [
    ("Dupont", "Anne", "anne@example.org", "Lyon"),
    ("Martin", "Éloïse", "eloise@example.org", "Nîmes"),
    ("Roy", "Bob", "bob@example.org", "Québec"),
    ("Leclerc", "Zoé", "zoe@example.org", "Arles"),
    ("Nguyen", "Minh", "minh@example.org", "Paris"),
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Recorder:
    def __init__(self, delay=0.0):
        self.deliveries = []  # (envelope recipients, message bytes)
        self.mail_options = []  # the parameters of each message's MAIL FROM
        self.delay = delay  # seconds each message takes: time to interrupt a session

    async def handle_DATA(self, server, session, envelope):
        await asyncio.sleep(self.delay)
        self.deliveries.append((list(envelope.rcpt_tos), envelope.original_content))
        self.mail_options.append(list(envelope.mail_options))
        return "250 Message accepted"


class BatchRunTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tessaline-batch-")
        # Everything the program reads or writes of the user's stays in the scratch folder.
        self.env = dict(os.environ, HOME=self.dir,
                        TESSALINE_HOME=os.path.join(self.dir, "home"),
                        XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_DATA_HOME=os.path.join(self.dir, "data"),
                        LC_ALL="C.UTF-8", TZ="UTC")
        self.recorder = Recorder()
        self.port = free_port()
        self.controller = Controller(self.recorder, hostname="127.0.0.1", port=self.port)
        self.controller.start()
        self.slow = Recorder(delay=0.2)
        self.slow_port = free_port()
        self.slow_controller = Controller(self.slow, hostname="127.0.0.1", port=self.slow_port)
        self.slow_controller.start()

    def tearDown(self):
        self.controller.stop()
        self.slow_controller.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def cli(self, *args):
        return subprocess.run([CLI, *args], env=self.env, cwd=self.dir, capture_output=True,
                              text=True, timeout=120)

    def test_every_recipient_receives_one_message_of_its_own(self):
        recipients = self.write("list.csv", "Nom;Prénom;Email;Ville\n" + "".join(
            ";".join(person) + "\n" for person in PEOPLE))
        body = self.write("body.txt", "Chère {Prénom} {Nom},\nà bientôt à {Ville}.\n")
        made = self.cli("project", "new", "offer.mlg", "--smtp", "127.0.0.1:%d" % self.port,
                        "--smtp-sender", "bounce@example.org", "--sender", "shop@example.org",
                        "--to-name", "{Prénom} {Nom}", "--to", "{Email}",
                        "--recipients", recipients,
                        "--subject", "Bonjour {Prénom}", "--text", body, "--id", "offer")
        self.assertEqual(made.returncode, 0, made.stderr)
        log = self.path("send.log")
        batch = self.write("offer.sbb", "Project=%s\nLog=%s\nActions=Send;Quit\n"
                           % (self.path("offer.mlg"), log))

        result = self.cli("run", batch)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Log file: " + log, result.stdout)
        self.assertIn("History report: ", result.stdout)

        received = {}
        for rcpt_tos, content in self.recorder.deliveries:
            self.assertEqual(len(rcpt_tos), 1, rcpt_tos)
            self.assertNotIn(rcpt_tos[0], received, "a second message to " + rcpt_tos[0])
            received[rcpt_tos[0]] = email.message_from_bytes(content, policy=email.policy.default)
        self.assertEqual(sorted(received), sorted(person[2] for person in PEOPLE))
        for last, first, address, town in PEOPLE:
            message = received[address]
            self.assertEqual(str(message["Subject"]), "Bonjour " + first)
            self.assertEqual(message["To"].addresses[0].addr_spec, address)
            self.assertEqual(message["To"].addresses[0].display_name, first + " " + last)
            text = message.get_body(preferencelist=("plain",)).get_content()
            self.assertIn("Chère %s %s," % (first, last), text)
            self.assertIn("à bientôt à %s." % town, text)
        # The log names every address once, as delivered.
        with open(log, encoding="utf-8", errors="replace") as f:
            logged = f.read()
        for person in PEOPLE:
            self.assertEqual(logged.count('"%s"' % person[2]), 1, logged)

    def test_messages_of_a_real_session_follow_the_rfcs(self):
        # 8-bit bodies on (setup options 6 + 8), and a test address in the list.
        folder = os.path.join(self.dir, "config", "tessaline")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "registry.ini"), "w") as f:
            f.write("[Software\\Tazu Software\\Tessaline\\Options]\nSetup=int:14\n"
                    "[Software\\Tazu Software\\Tessaline\\Test]\nAddress=str:anne@example.org\n")
        names = {"anne@example.org": "Dupont, Anne", "eve@example.org": "Eve Bcc: evil@evil.example",
                 "zoe@example.org": "Zoé <zoe@evil.example>, Ærø"}
        recipients = self.write("list.csv", "Nom;Email\n" + "".join(
            "%s;%s\n" % (name, address) for address, name in names.items()))
        with open(self.path("logo été.png"), "wb") as f:
            f.write(bytes(range(256)))
        page = self.write("page.html", '<p>Bonjour {Nom}</p><img src="logo été.png"><p>'
                          + "long " * 700 + "</p>")
        attachment = self.write("pièce jointe été.txt", "notes")
        text = self.write("body.txt", "Bonjour {Nom}   \n" + "é" * 300 + "\n")
        made = self.cli("project", "new", "rfc.mlg", "--smtp", "127.0.0.1:%d" % self.port,
                        "--smtp-sender", "bounce@example.org", "--sender", "shop@example.org",
                        "--sender-name", "Boutique, Lyon", "--to-name", "{Nom}", "--to", "{Email}",
                        "--recipients", recipients, "--subject", "Offre " * 40 + "{Nom}",
                        "--text", text, "--html", page, "--attach", attachment,
                        "--unsubscribe-mail", "stop@example.org?subject={Email}",
                        "--unsubscribe-web", "https://example.org/stop?e={Email}", "--id", "rfc")
        self.assertEqual(made.returncode, 0, made.stderr)
        batch = self.write("rfc.sbb", "Project=%s\nActions=Test;Send;Quit\n" % self.path("rfc.mlg"))
        result = self.cli("run", batch)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        received = [address for rcpt_tos, _ in self.recorder.deliveries for address in rcpt_tos]
        self.assertEqual(sorted(received), sorted(list(names) + ["anne@example.org"]))  # + test
        for rcpt_tos, content in self.recorder.deliveries:
            address = rcpt_tos[0]
            message = email.message_from_bytes(content, policy=email.policy.default)
            self.assertEqual([a.addr_spec for a in message["From"].addresses], ["shop@example.org"])
            self.assertEqual(message["From"].addresses[0].display_name, "Boutique, Lyon")
            self.assertEqual([a.addr_spec for a in message["To"].addresses], [address])
            self.assertEqual(message["To"].addresses[0].display_name, names[address])
            self.assertEqual(str(message["Subject"]), "Offre " * 40 + names[address])
            self.assertIn("<mailto:stop@example.org?subject=%s>" % address,
                          str(message["List-Unsubscribe"]))
            self.assertIn("<https://example.org/stop?e=%s>" % address,
                          str(message["List-Unsubscribe"]))
            self.assertEqual(message["List-Unsubscribe-Post"], "List-Unsubscribe=One-Click")
            for line in content.split(b"\r\n"):
                self.assertLessEqual(len(line), 998)
            header = content.split(b"\r\n\r\n", 1)[0]
            self.assertTrue(all(byte < 128 for byte in header))
            related = message.get_payload()[0]
            self.assertEqual(related.get_param("type"), "multipart/alternative")
            plain, html = related.get_payload()[0].get_payload()
            # The text goes 8-bit; the HTML, with a line too long for SMTP, quoted-printable.
            self.assertEqual(plain["Content-Transfer-Encoding"], "8bit")
            self.assertTrue(plain.get_content().replace("\r\n", "\n").startswith(
                "Bonjour %s   \n%s\n" % (names[address], "é" * 300)))
            self.assertEqual(html["Content-Transfer-Encoding"], "quoted-printable")
            content_id = related.get_payload()[1]["Content-ID"].strip("<>")
            self.assertIn('src="cid:%s"' % content_id, html.get_content())
            self.assertEqual(message.get_payload()[1].get_filename(), "pièce jointe été.txt")
        self.assertEqual(self.recorder.mail_options, [["BODY=8BITMIME"]] * 4)

    def test_ctrl_c_ends_a_send_after_the_message_under_way(self):
        recipients = self.write("many.csv", "Email\n" + "".join(
            "p%d@example.org\n" % n for n in range(40)))
        made = self.cli("project", "new", "many.mlg", "--smtp", "127.0.0.1:%d" % self.slow_port,
                        "--smtp-sender", "bounce@example.org", "--sender", "shop@example.org",
                        "--to", "{Email}", "--recipients", recipients, "--subject", "Hi {Email}",
                        "--id", "many")
        self.assertEqual(made.returncode, 0, made.stderr)
        # A second run resumes where the interrupted one stopped. One press stops the session
        # before the end of the list: exit 4, and the last line says how far it got.
        for presses, code, options in ((1, 4, []), (2, 130, ["--resume"])):
            with self.subTest(presses=presses):
                before = len(self.slow.deliveries)
                process = subprocess.Popen([CLI, "send", "many.mlg", *options], env=self.env,
                                           cwd=self.dir, text=True, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                deadline = time.monotonic() + 30
                while len(self.slow.deliveries) == before and time.monotonic() < deadline:
                    time.sleep(0.02)
                for _ in range(presses):
                    process.send_signal(signal.SIGINT)
                    time.sleep(0.05)
                out, err = process.communicate(timeout=60)
                if presses == 2:
                    # The second press exits at once with 130; when the first one already let
                    # the session end in the meantime, the default action of SIGINT does.
                    self.assertIn(process.returncode, (code, -signal.SIGINT), out + err)
                else:
                    self.assertEqual(process.returncode, code, out + err)
                self.assertLess(len(self.slow.deliveries), 40)
                if presses == 1:
                    # The session ended as designed, its history written and printed.
                    self.assertEqual(err.count("Interrupted: the session stops"), 1, err)
                    self.assertIn("p0@example.org", out)
                    self.assertIn("History report: ", out)
                    self.assertRegex(out.splitlines()[-1],
                                     r"^Stopped after \d+ of 40 lines: \d+ sent\. To go on: "
                                     r"tessaline-cli send many\.mlg --resume")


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
