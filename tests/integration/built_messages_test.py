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
