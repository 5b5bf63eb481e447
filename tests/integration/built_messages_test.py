#!/usr/bin/env python3
"""Messages built by tessaline-cli, read back by Python's standard email package.

Usage: built_messages_test.py TESSALINE_CLI

Each case makes a project with `tessaline-cli project new`, builds its message with
`tessaline-cli build`, parses it and checks the MIME tree, every part's decoded content against
the source, the "cid:" references against the objects' Content-IDs, the decoded subject and
display names, and that no line is longer than 998 octets.
"""
import email
import email.policy
import os
import re
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

CLI = None


def normalised(text):
    return text.replace("\r\n", "\n")


class BuiltMessagesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="tessaline-mime-")
        self.dir = self.folder.name
        self.env = dict(os.environ,
                        TESSALINE_HOME=os.path.join(self.dir, "home"),
                        XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        LC_ALL="C.UTF-8", TZ="UTC")

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
        return path

    def cli(self, *args):
        result = subprocess.run([CLI, *args], env=self.env, capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return result.stdout

    def build(self, options, *build_options):
        project = os.path.join(self.dir, "p.mlg")
        if os.path.exists(project):
            os.remove(project)
        self.cli("project", "new", project, *options)
        raw = self.cli("build", project, *build_options)
        for line in raw.split(b"\r\n"):
            self.assertLessEqual(len(line), 998)
        self.assertNotIn(b"\n", raw.replace(b"\r\n", b""))
        return raw, email.message_from_bytes(raw, policy=email.policy.default)

    def assertTree(self, message, expected):
        """expected: a content type, or (content type, [children])."""
        if isinstance(expected, str):
            self.assertEqual(message.get_content_type(), expected)
            return
        kind, children = expected
        self.assertEqual(message.get_content_type(), kind)
        parts = message.get_payload()
        self.assertEqual(len(parts), len(children), [p.get_content_type() for p in parts])
        for part, child in zip(parts, children):
            self.assertTree(part, child)

    def test_text_only(self):
        body = "Bonjour,\r\nvoici l'été : 20 € pour tous.\r\n.\r\n" + "x" * 120 + "\r\n"
        raw, message = self.build(["--sender-name", "Anne", "--sender", "anne@example.org",
                                   "--to", "bob@example.org", "--subject", "News",
                                   "--text", self.write("body.txt", body), "--charset", "UTF-8"])
        self.assertTree(message, "text/plain")
        self.assertEqual(message.get_content_charset(), "utf-8")
        self.assertTrue(normalised(message.get_content()).startswith(normalised(body)))
        self.assertIn("Message-ID", message)
        self.assertEqual(message["From"].addresses[0].addr_spec, "anne@example.org")

    def test_text_with_attachments(self):
        data = bytes(range(256)) * 40
        attachment = self.write("tarifs.bin", data)
        _, message = self.build(["--sender", "anne@example.org", "--subject", "Pièces",
                                 "--text", self.write("body.txt", "Voir la pièce jointe.\r\n"),
                                 "--attach", attachment, "--charset", "UTF-8"])
        self.assertTree(message, ("multipart/mixed", ["text/plain", "application/octet-stream"]))
        part = message.get_payload()[1]
        self.assertEqual(part.get_filename(), "tarifs.bin")
        self.assertEqual(part.get_content(), data)

    def test_html_with_local_and_web_images_and_attachment(self):
        image = bytes(range(200)) * 10
        self.write("logo.png", image)
        html = ('<html><head><title>T</title></head><body><p>Bonjour {Prénom}</p>'
                '<img src="logo.png"><img src="http://example.invalid/pic.gif">'
                '</body></html>')
        page = self.write("page.html", html)
        attachment = self.write("notes.txt", "notes")
        _, message = self.build(["--sender", "anne@example.org", "--subject", "Html",
                                 "--text", self.write("body.txt", "Version texte\r\n"),
                                 "--html", page, "--attach", attachment, "--charset", "UTF-8"])
        self.assertTree(message, ("multipart/mixed", [
            ("multipart/related", [("multipart/alternative", ["text/plain", "text/html"]),
                                   "image/png"]),
            "application/octet-stream"]))
        related = message.get_payload()[0]
        html_part = related.get_payload()[0].get_payload()[1]
        image_part = related.get_payload()[1]
        self.assertEqual(image_part.get_content(), image)
        content_ids = {image_part["Content-ID"].strip("<>")}
        references = re.findall(r'cid:([^"\'>\s]+)', html_part.get_content())
        self.assertTrue(references)
        for reference in references:
            self.assertIn(reference, content_ids)
        self.assertIn("http://example.invalid/pic.gif", html_part.get_content())
        self.assertIn("Bonjour {Prénom}".replace("é", "&#233;"), html_part.get_content())

    def test_header_values_read_back_as_given(self):
        long_subject = " ".join("mot%d" % i for i in range(250))
        cases = [
            # (sender name, subject)
            ("Dupont, Jean", "Offre: -20% (juin)"),
            ('Jean "Le Grand" Dupont', 'Il a dit "oui"'),
            ("back\\slash; a@b.c", "Tab\there"),
            ("Hélène, « Léa »", "Été — " + long_subject),
            ("=?utf-8?q?faux?=", "=?utf-8?q?faux?="),
            ("Anne", long_subject),
            ("Anne", "Mot " + "x" * 1200),
        ]
        for name, subject in cases:
            for charset in ("UTF-8", "ISO-8859-1"):
                with self.subTest(name=name, subject=subject[:30], charset=charset):
                    raw, message = self.build(["--sender-name", name, "--sender", "s@example.org",
                                               "--to", "bob@example.org", "--subject", subject,
                                               "--charset", charset])
                    sender = message["From"].addresses
                    self.assertEqual(len(sender), 1, message["From"])
                    self.assertEqual(sender[0].addr_spec, "s@example.org")
                    expected = subject.replace("\t", " ")
                    if charset == "ISO-8859-1":
                        expected = expected.replace("—", "?")
                    self.assertEqual(sender[0].display_name, name)
                    self.assertEqual(str(message["Subject"]).replace("\t", " "), expected)
                    header = raw.split(b"\r\n\r\n", 1)[0]
                    for line in header.split(b"\r\n"):
                        self.assertLessEqual(len(line), 78 if b"x" * 100 not in line else 998)

    def test_recipient_data_never_adds_or_changes_an_address(self):
        # (A double quote would open a quoted field of the list: the sender names test them.)
        names = ["Jean Bcc: evil@evil.example", "Eve <eve@evil.example>, M", "Dupont, Jean",
                 "O'Neil \\ «Zoë»"]
        recipients = self.write("list.csv", "Nom;Email\n" + "".join(
            "%s;p%d@example.org\n" % (name, i) for i, name in enumerate(names)))
        project = os.path.join(self.dir, "p.mlg")
        self.cli("project", "new", project, "--sender", "s@example.org", "--to-name", "{Nom}",
                 "--to", "{Email}", "--recipients", recipients, "--subject", "Pour {Nom}",
                 "--unsubscribe-mail", "stop@example.org?subject={Email}",
                 "--unsubscribe-web", "https://example.org/stop?e={Email}&n={Nom}")
        for i, name in enumerate(names):
            with self.subTest(name=name):
                raw = self.cli("build", project, "--record", str(i + 1))
                message = email.message_from_bytes(raw, policy=email.policy.default)
                to = message["To"].addresses
                self.assertEqual(len(to), 1, message["To"])
                self.assertEqual(to[0].addr_spec, "p%d@example.org" % i)
                self.assertEqual(to[0].display_name, name)
                self.assertNotIn("Bcc", message)
                self.assertEqual(str(message["Subject"]), "Pour " + name)
                # The unsubscribe addresses are the recipient's own, each URI whole.
                uris = re.findall(r"<([^<>]*)>", str(message["List-Unsubscribe"]))
                self.assertEqual(len(uris), 2, message["List-Unsubscribe"])
                self.assertEqual(uris[0], "mailto:stop@example.org?subject=p%d@example.org" % i)
                self.assertTrue(uris[1].startswith("https://example.org/stop?e=p%d@example.org&n="
                                                   % i), uris[1])
                self.assertEqual(urllib.parse.unquote(uris[1].split("&n=", 1)[1]), name)
                self.assertEqual(message["List-Unsubscribe-Post"], "List-Unsubscribe=One-Click")

    def test_quoted_printable_lines_and_trailing_blanks(self):
        text = "Ligne   \r\n" + "é" * 100 + "\r\n" + "y" * 200 + " \r\n\tTab\t\r\nFrom me\r\n"
        raw, message = self.build(["--sender", "s@example.org", "--subject", "QP",
                                   "--text", self.write("body.txt", text), "--charset", "UTF-8"])
        body = raw.split(b"\r\n\r\n", 1)[1]
        for line in body.split(b"\r\n"):
            self.assertLessEqual(len(line), 76, line)
            self.assertFalse(line.endswith(b" ") or line.endswith(b"\t"), line)
        # (The content goes on with the signature.)
        self.assertTrue(normalised(message.get_content()).startswith(normalised(text)))

    def test_accented_file_names_and_embedded_images(self):
        image = bytes(range(200)) * 5
        self.write("logo été.png", image)
        page = self.write("page.html", '<p>Bonjour</p><img src="logo été.png">')
        long_name = "Pièce jointe au nom très long, avec des accents à n’en plus finir — été.pdf"
        attachments = [self.write("tarifs été.pdf", b"%PDF-1"), self.write(long_name, b"%PDF-2")]
        for charset in ("UTF-8", "ISO-8859-1"):
            with self.subTest(charset=charset):
                raw, message = self.build(["--sender", "s@example.org", "--subject", "Pièces",
                                           "--text", self.write("body.txt", "Texte\r\n"),
                                           "--html", page, "--attach", attachments[0],
                                           "--attach", attachments[1], "--charset", charset])
                self.assertTrue(all(byte < 128 for byte in raw))
                related = message.get_payload()[0]
                self.assertEqual(related.get_content_type(), "multipart/related")
                self.assertEqual(related.get_param("type"), "multipart/alternative")
                names = [part.get_filename() for part in message.get_payload()[1:]]
                self.assertEqual(names, ["tarifs été.pdf", long_name])
                image_part = related.get_payload()[1]
                content_id = image_part["Content-ID"]
                self.assertRegex(content_id, r"^<[!-~]+@[!-~]+>$")
                self.assertEqual(image_part.get_content(), image)
                html = related.get_payload()[0].get_payload()[1].get_content()
                references = re.findall(r'cid:([^"\'>\s]+)', html)
                self.assertEqual([urllib.parse.unquote(r) for r in references],
                                 [content_id.strip("<>")])

    def check_accents(self, charset):
        subject = "Été à Paris — prix réduits"
        text = "Chère Hélène,\r\nles œufs coûtent 2 €.\r\n"
        _, message = self.build(["--sender-name", "Hélène Dupont", "--sender", "helene@example.org",
                                 "--to-name", "Zoë Ærø", "--to", "zoe@example.org",
                                 "--subject", subject, "--charset", charset,
                                 "--text", self.write("body.txt", text)])
        self.assertEqual(message.get_content_charset(), charset.lower())
        sender = message["From"].addresses[0]
        self.assertEqual(sender.addr_spec, "helene@example.org")
        self.assertEqual(sender.display_name, "Hélène Dupont")
        recipient = message["To"].addresses[0]
        self.assertEqual(recipient.addr_spec, "zoe@example.org")
        self.assertEqual(recipient.display_name, "Zoë Ærø")
        decoded = normalised(message.get_content())
        if charset == "UTF-8":
            self.assertEqual(str(message["Subject"]), subject)
            self.assertTrue(decoded.startswith(normalised(text)))
        else:
            # Characters that ISO-8859-1 lacks become "?".
            self.assertEqual(str(message["Subject"]), "Été à Paris ? prix réduits")
            self.assertTrue(decoded.startswith("Chère Hélène,\nles ?ufs coûtent 2 ?.\n"))

    def test_utf8_accents(self):
        self.check_accents("UTF-8")

    def test_latin1_accents(self):
        self.check_accents("ISO-8859-1")


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main(verbosity=2)
