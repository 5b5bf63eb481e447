"""A real SMTP server for the desktop program's tests: Debian's aiosmtpd on a free loopback
port. Prints the port on its first line, then one line per message received ("RCPT address"
for each of its recipients), each message taking DELAY seconds; runs until its standard input
closes.

usage: smtp_sink.py DELAY
"""
import asyncio
import socket
import sys

from aiosmtpd.controller import Controller


class Printer:
    def __init__(self, delay):
        self.delay = delay

    async def handle_DATA(self, server, session, envelope):
        await asyncio.sleep(self.delay)
        for address in envelope.rcpt_tos:
            print("RCPT", address, flush=True)
        return "250 Message accepted"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    port = free_port()
    controller = Controller(Printer(float(sys.argv[1])), hostname="127.0.0.1", port=port)
    controller.start()
    print(port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
