#!/usr/bin/env python3
"""SmtpClient against a real SMTP server: Debian's aiosmtpd on 127.0.0.1, with STARTTLS, implicit
TLS and AUTH LOGIN/PLAIN, certificates made here with the openssl command.

Usage: real_server_test.py TESSALINE_CLI   (runs its smtp-test command)
Exits 77 (skipped) when aiosmtpd or openssl is missing.
"""
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import unittest

try:
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult
except ImportError:
    # Debian's package lives with the system's interpreter, which may not be the one on PATH.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    print("aiosmtpd is not installed (python3-aiosmtpd)")
    sys.exit(77)

PROBE = None
WORK = None
USER, PASSWORD = "mailer", "s3cret pass"
# A body with lines that need dot-stuffing and 8-bit text, CR LF throughout.
MESSAGE = (b"From: <from@example.org>\r\nTo: <to@example.org>\r\nSubject: probe\r\n\r\n"
           b"First line\r\n.\r\n.leading dot\r\n..two dots\r\n\xc3\x89t\xc3\xa9\r\nlast\r\n")


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=WORK, capture_output=True)


def make_certificates():
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=Tessaline Test CA", "-keyout", "ca.key", "-out", "ca.pem",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, names in (("server", "DNS:localhost,IP:127.0.0.1"), ("other", "DNS:other.example")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name,
                "-keyout", name + ".key", "-out", name + ".csr")
        with open(os.path.join(WORK, name + ".ext"), "w") as ext:
            ext.write("subjectAltName=" + names + "\n")
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem")


def server_context(name):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(WORK, name + ".pem"), os.path.join(WORK, name + ".key"))
    return context


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Recorder:
    def __init__(self):
        self.messages = []
        self.logins = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append((envelope.mail_from, list(envelope.rcpt_tos),
                              envelope.original_content,
                              server.transport.get_extra_info("ssl_object") is not None))
        return "250 Message accepted"

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        self.logins.append(mechanism)
        ok = auth_data.login == USER.encode() and auth_data.password == PASSWORD.encode()
        return AuthResult(success=ok, handled=False)


class Server:
    """One aiosmtpd server on 127.0.0.1 with its own recorder."""

    def __init__(self, **options):
        self.recorder = Recorder()
        self.port = free_port()
        self.controller = Controller(self.recorder, hostname="127.0.0.1", port=self.port,
                                     authenticator=self.recorder.authenticate, **options)
        self.controller.start()

    def stop(self):
        self.controller.stop()


def probe(server, *options, password=PASSWORD):
    env = dict(os.environ, PROBE_PASSWORD=password, TESSALINE_HOME=os.path.join(WORK, "home"),
               XDG_CONFIG_HOME=os.path.join(WORK, "config"))
    message = os.path.join(WORK, "message.eml")
    with open(message, "wb") as f:
        f.write(MESSAGE)
    command = [PROBE, "smtp-test", "--server", "127.0.0.1:%d" % server.port, "--from", "from@example.org",
               "--to", "to@example.org", "--message", message, "--timeout", "10", *options]
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=60)


AUTH = ("--user", USER, "--password-env", "PROBE_PASSWORD")


class RealServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.starttls = Server(tls_context=server_context("server"), auth_require_tls=True)
        cls.plain_only = Server(tls_context=server_context("server"), auth_require_tls=True,
                                auth_exclude_mechanism=["LOGIN"])
        cls.clear = Server(auth_require_tls=False)
        cls.implicit = Server(ssl_context=server_context("server"), auth_require_tls=False)
        cls.wrong_host = Server(tls_context=server_context("other"))

    @classmethod
    def tearDownClass(cls):
        for server in (cls.starttls, cls.plain_only, cls.clear, cls.implicit, cls.wrong_host):
            server.stop()

    def assertDelivered(self, server, result, mechanism, secure):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        mail_from, rcpt_tos, content, over_tls = server.recorder.messages[-1]
        self.assertEqual((mail_from, rcpt_tos), ("from@example.org", ["to@example.org"]))
        # The bytes received are the message, followed by the empty line the client adds
        # before the end-of-data mark.
        self.assertEqual(content, MESSAGE + b"\r\n")
        self.assertEqual(over_tls, secure)
        if mechanism:
            self.assertEqual(server.recorder.logins[-1], mechanism)

    def test_starttls_with_login(self):
        result = probe(self.starttls, *AUTH, "--ca-file", os.path.join(WORK, "ca.pem"))
        self.assertIn("> STARTTLS", result.stdout)
        self.assertDelivered(self.starttls, result, "LOGIN", True)

    def test_starttls_with_plain_when_login_is_not_offered(self):
        result = probe(self.plain_only, *AUTH, "--security", "starttls",
                       "--ca-file", os.path.join(WORK, "ca.pem"))
        self.assertDelivered(self.plain_only, result, "PLAIN", True)

    def test_implicit_tls(self):
        result = probe(self.implicit, *AUTH, "--security", "tls",
                       "--ca-file", os.path.join(WORK, "ca.pem"))
        self.assertDelivered(self.implicit, result, "LOGIN", True)

    def test_no_encryption_with_and_without_authentication(self):
        self.assertDelivered(self.clear, probe(self.clear, "--security", "none"), None, False)
        result = probe(self.clear, *AUTH, "--security", "none")
        self.assertDelivered(self.clear, result, "LOGIN", False)

    def test_auto_keeps_the_password_from_a_server_without_starttls(self):
        before = (len(self.clear.recorder.logins), len(self.clear.recorder.messages))
        result = probe(self.clear, *AUTH, "--strict-loopback")
        self.assertEqual(result.returncode, 1)
        self.assertIn("password was not sent", result.stderr)
        self.assertNotIn("> AUTH", result.stdout)
        after = (len(self.clear.recorder.logins), len(self.clear.recorder.messages))
        self.assertEqual(before, after)

    def test_starttls_required_but_not_offered(self):
        result = probe(self.clear, "--security", "starttls")
        self.assertEqual(result.returncode, 1)
        self.assertIn("does not offer encryption (STARTTLS)", result.stderr)

    def test_certificate_problems_are_explained(self):
        result = probe(self.starttls, *AUTH)  # the test CA is not in the system's store
        self.assertEqual(result.returncode, 1)
        self.assertIn("certificate is not trusted", result.stderr)
        result = probe(self.wrong_host, "--ca-file", os.path.join(WORK, "ca.pem"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("not valid for the host \"127.0.0.1\"", result.stderr)

    def test_wrong_password(self):
        result = probe(self.starttls, *AUTH, "--ca-file", os.path.join(WORK, "ca.pem"),
                       password="wrong")
        self.assertEqual(result.returncode, 1)
        self.assertIn("> AUTH", result.stdout)
        self.assertNotIn("delivered", result.stdout)


def main():
    global PROBE, WORK
    if len(sys.argv) != 2:
        print(__doc__)
        return 64
    if not shutil.which("openssl"):
        print("openssl is not installed: skipped")
        return 77
    PROBE = os.path.abspath(sys.argv[1])
    WORK = tempfile.mkdtemp(prefix="tessaline-smtp-")
    try:
        make_certificates()
        program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
        return 0 if program.result.wasSuccessful() else 1
    finally:
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
