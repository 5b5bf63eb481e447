#!/usr/bin/env python3
"""A minimal ESMTP server on 127.0.0.1 that misbehaves on request, for integration tests.

Usage: fault_smtp_server.py [options]

Prints its port on the first line of standard output, then serves until its standard input
closes (keep a pipe open to it) or it gets SIGTERM. It speaks EHLO/HELO, MAIL, RCPT, DATA
(dot-unstuffed), RSET, NOOP and QUIT, and advertises 8BITMIME (unless --no-8bitmime; and
AUTH PLAIN with --auth-plain-only). A message is kept as soon as the "." ending its data arrives.

Options:
  --record FILE                 append every message kept as one JSON line:
                                {"rcpt": [addresses], "size": bytes after dot-unstuffing,
                                 "mail": the parameters of its MAIL FROM ("BODY=8BITMIME"),
                                 "eightbit": whether its data held a byte above 127}
  --no-8bitmime                 EHLO does not list 8BITMIME and MAIL refuses BODY=8BITMIME
  --lose-reply-after-dot N      for message N (1-based, over every message received), keep it,
                                then close the connection without replying; repeatable, or a
                                comma list
  --max-rcpt N                  a RCPT beyond the Nth of one transaction gets
                                "452 4.5.3 Too many recipients"
  --defer ADDR,ADDR,...         RCPT TO these addresses gets
                                "451 4.7.1 Greylisted, try again later"
  --defer-times K               ... only for the first K tries of each such address
                                (default: always)
  --endless-greeting            writes "220-hello" every 2 s and never ends the greeting
  --auth-plain-only USER:PASS   EHLO lists "AUTH PLAIN" only; those credentials get 235,
                                others 535; AUTH LOGIN gets 504; MAIL before AUTH gets 530
  --delay SECONDS               wait that long before the 250 of each message kept
"""
import argparse
import base64
import binascii
import json
import os
import re
import select
import signal
import socket
import socketserver
import sys
import threading
import time

MAX_LINE = 64 * 1024
MAIL_RE = re.compile(rb"^MAIL FROM:\s*<([^<>]*)>(.*)$", re.IGNORECASE)
RCPT_RE = re.compile(rb"^RCPT TO:\s*<([^<>]*)>(.*)$", re.IGNORECASE)
MAIL_PARAMETERS = {b"BODY=7BIT", b"BODY=8BITMIME"}


class Faults:
    """The options, and what every connection shares: counters and the record file."""

    def __init__(self, options):
        self.options = options
        self.lose = set()
        for value in options.lose_reply_after_dot:
            self.lose.update(int(n) for n in value.split(",") if n.strip())
        self.deferred = {a.strip().lower() for a in options.defer.split(",") if a.strip()}
        self.credentials = None
        if options.auth_plain_only is not None:
            user, _, password = options.auth_plain_only.partition(":")
            self.credentials = (user.encode(), password.encode())
        self.lock = threading.Lock()
        self.received = 0
        self.defer_tries = {}
        self.record = open(options.record, "a", encoding="utf-8") if options.record else None

    def next_message(self):
        with self.lock:
            self.received += 1
            return self.received

    def defers(self, address):
        key = address.lower()
        if key not in self.deferred:
            return False
        with self.lock:
            tries = self.defer_tries.get(key, 0)
            if self.options.defer_times is not None and tries >= self.options.defer_times:
                return False
            self.defer_tries[key] = tries + 1
            return True

    def keep(self, recipients, size, parameters, eightbit):
        if self.record is None:
            return
        line = json.dumps({"rcpt": recipients, "size": size, "mail": parameters,
                           "eightbit": eightbit})
        with self.lock:
            self.record.write(line + "\n")
            self.record.flush()


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.faults = self.server.faults
        self.greeted = False
        self.authenticated = False
        self.reset()

    def reset(self):
        self.sender = None
        self.parameters = ""
        self.recipients = []

    def reply(self, text):
        self.wfile.write(text.encode() + b"\r\n")
        self.wfile.flush()

    def read_line(self):
        line = self.rfile.readline(MAX_LINE + 2)
        if not line:
            return None
        if not line.endswith(b"\n") and len(line) > MAX_LINE:
            self.reply("500 5.5.2 Line too long")
            return None
        return line.rstrip(b"\r\n")

    def handle(self):
        try:
            if self.faults.options.endless_greeting:
                while True:
                    self.reply("220-hello")
                    time.sleep(2)
            self.reply("220 fault-smtp ESMTP ready")
            while True:
                line = self.read_line()
                if line is None or not self.command(line):
                    return
        except (ConnectionError, BrokenPipeError, socket.timeout, OSError):
            return

    # Returns False when the connection is to end.
    def command(self, line):
        verb = line.split(b" ", 1)[0].upper()
        argument = line[len(verb):].strip()
        if verb == b"EHLO" or verb == b"HELO":
            if not argument:
                self.reply("501 5.5.4 Syntax: %s hostname" % verb.decode())
                return True
            self.greeted = True
            self.reset()
            extensions = [] if self.faults.options.no_8bitmime else ["8BITMIME"]
            if self.faults.credentials:
                extensions.append("AUTH PLAIN")
            lines = ["fault-smtp"] + ([] if verb == b"HELO" else extensions)
            self.reply("\r\n".join("250%s%s" % ("-" if i + 1 < len(lines) else " ", text)
                                   for i, text in enumerate(lines)))
        elif verb == b"AUTH":
            self.auth(argument)
        elif verb == b"MAIL":
            self.mail(line)
        elif verb == b"RCPT":
            self.rcpt(line)
        elif verb == b"DATA":
            return self.data()
        elif verb == b"RSET":
            self.reset()
            self.reply("250 2.0.0 OK")
        elif verb == b"NOOP":
            self.reply("250 2.0.0 OK")
        elif verb == b"QUIT":
            self.reply("221 2.0.0 Bye")
            return False
        else:
            self.reply("500 5.5.2 Command unrecognized")
        return True

    def auth(self, argument):
        if self.faults.credentials is None:
            self.reply("502 5.5.1 AUTH not available")
            return
        if self.authenticated:
            self.reply("503 5.5.1 Already authenticated")
            return
        parts = argument.split(b" ", 1)
        if parts[0].upper() != b"PLAIN":
            self.reply("504 5.5.4 Unrecognized authentication type")
            return
        if len(parts) > 1 and parts[1].strip():
            response = parts[1].strip()
        else:
            self.reply("334 ")
            response = self.read_line()
            if response is None:
                return
        if response == b"*":
            self.reply("501 5.7.0 Authentication cancelled")
            return
        try:
            decoded = b"" if response == b"=" else base64.b64decode(response, validate=True)
        except (binascii.Error, ValueError):
            self.reply("501 5.5.2 Cannot decode the response")
            return
        fields = decoded.split(b"\0")
        if len(fields) == 3 and (fields[1], fields[2]) == self.faults.credentials:
            self.authenticated = True
            self.reply("235 2.7.0 Authentication successful")
        else:
            self.reply("535 5.7.8 Authentication credentials invalid")

    def mail(self, line):
        if not self.greeted:
            self.reply("503 5.5.1 Send HELO or EHLO first")
            return
        if self.faults.credentials and not self.authenticated:
            self.reply("530 5.7.0 Authentication required")
            return
        if self.sender is not None:
            self.reply("503 5.5.1 Nested MAIL command")
            return
        match = MAIL_RE.match(line)
        if not match:
            self.reply("501 5.5.4 Syntax: MAIL FROM:<address>")
            return
        parameters = match.group(2).split()
        accepted = MAIL_PARAMETERS - ({b"BODY=8BITMIME"} if self.faults.options.no_8bitmime else set())
        if any(p.upper() not in accepted for p in parameters):
            self.reply("555 5.5.4 Unsupported MAIL parameters")
            return
        self.sender = match.group(1)
        self.parameters = b" ".join(parameters).decode()
        self.reply("250 2.1.0 OK")

    def rcpt(self, line):
        if self.sender is None:
            self.reply("503 5.5.1 Need MAIL first")
            return
        match = RCPT_RE.match(line)
        if not match or not match.group(1):
            self.reply("501 5.5.4 Syntax: RCPT TO:<address>")
            return
        if match.group(2).strip():
            self.reply("555 5.5.4 Unsupported RCPT parameters")
            return
        limit = self.faults.options.max_rcpt
        if limit is not None and len(self.recipients) >= limit:
            self.reply("452 4.5.3 Too many recipients")
            return
        address = match.group(1).decode("utf-8", "surrogateescape")
        if self.faults.defers(address):
            self.reply("451 4.7.1 Greylisted, try again later")
            return
        self.recipients.append(address)
        self.reply("250 2.1.5 OK")

    def data(self):
        if not self.recipients:
            self.reply("503 5.5.1 Need RCPT first")
            return True
        self.reply("354 End data with <CR><LF>.<CR><LF>")
        size = 0
        eightbit = False
        while True:
            line = self.rfile.readline()
            if not line:
                return False  # the end mark never came: nothing is kept
            if line in (b".\r\n", b".\n"):
                break
            if line.startswith(b"."):
                line = line[1:]
            if not line.endswith(b"\r\n"):
                line = line.rstrip(b"\n") + b"\r\n"
            size += len(line)
            eightbit = eightbit or any(byte > 127 for byte in line)
        number = self.faults.next_message()
        self.faults.keep(self.recipients, size, self.parameters, eightbit)
        self.reset()
        if number in self.faults.lose:
            self.connection.shutdown(socket.SHUT_RDWR)
            return False
        if self.faults.options.delay > 0:
            time.sleep(self.faults.options.delay)
        self.reply("250 2.0.0 Message %d kept" % number)
        return True


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False


def main():
    parser = argparse.ArgumentParser(
        description=__doc__,
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--record")
    parser.add_argument("--lose-reply-after-dot", action="append", default=[], metavar="N")
    parser.add_argument("--max-rcpt", type=int)
    parser.add_argument("--defer", default="", metavar="ADDR,...")
    parser.add_argument("--defer-times", type=int, metavar="K")
    parser.add_argument("--endless-greeting", action="store_true")
    parser.add_argument("--auth-plain-only", metavar="USER:PASSWORD")
    parser.add_argument("--delay", type=float, default=0.0, metavar="SECONDS")
    parser.add_argument("--no-8bitmime", action="store_true")
    options = parser.parse_args()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    server = Server(("127.0.0.1", 0), Session)
    server.faults = Faults(options)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    stdin = sys.stdin.fileno()
    while not stop.is_set():
        if select.select([stdin], [], [], 0.2)[0] and not os.read(stdin, 4096):
            break
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    main()
