#!/usr/bin/env python3
"""A plain mail merge with Python's smtplib and email packages: the peer of a Tessaline session
in bench/session_vs_python.sh.

Sends one message (text with an HTML alternative) to every address of a delimited recipients
file (first line: field names; the column named "Email", else the first holding an "@") over one
SMTP connection, and appends one log line per address.

A message whose subject, text or HTML names a field of the file ({Prénom}, any case) is built
and sent once per recipient, the fields filled from that recipient's line. Any other message is
built once and sent in transactions of up to --batch recipients (one MAIL FROM, one RCPT TO per
recipient, one DATA), as Tessaline's quick mode does.

Prints "RECIPIENTS MESSAGES SECONDS" on standard output.
"""

import argparse
import email.policy
import html
import re
import smtplib
import sys
import time
from email.message import EmailMessage
from email.utils import formatdate, make_msgid

FIELD = re.compile(r'\{([^{}]*)\}')


def read_recipients(path):
    """The field names and the records of a ';'-, tab- or ','-separated UTF-8 file."""
    with open(path, encoding='utf-8-sig', newline='') as source:
        lines = [line.rstrip('\r\n') for line in source if line.strip()]
    separator = next((s for s in ';\t,' if s in lines[0]), ';')
    names = lines[0].split(separator)
    records = [line.split(separator) for line in lines[1:]]
    lowered = [name.lower() for name in names]
    if 'email' in lowered:
        column = lowered.index('email')
    else:
        column = next(i for i, value in enumerate(records[0]) if '@' in value)
    return names, records, column


class Merger:
    """Fills {field} groups from a record; unknown groups stay as written."""

    def __init__(self, names):
        self.index = {name.lower(): i for i, name in enumerate(names)}

    def names_any_field(self, *texts):
        return any(m.group(1).lower() in self.index for t in texts for m in FIELD.finditer(t))

    def fill(self, text, record, escape=None):
        def value(match):
            i = self.index.get(match.group(1).lower())
            if i is None:
                return match.group(0)
            return escape(record[i]) if escape else record[i]

        return FIELD.sub(value, text)


def html_value(value):
    # Non-ASCII letters as character references, as Tessaline writes them into the HTML.
    return html.escape(value).encode('ascii', 'xmlcharrefreplace').decode('ascii')


def build_message(sender, to, subject, text, html_text, msgid_domain):
    message = EmailMessage(policy=email.policy.SMTP)
    message['From'] = sender
    message['To'] = to
    message['Subject'] = subject
    message['Date'] = formatdate(localtime=True)
    # The domain given: make_msgid would otherwise look the host name up for every message.
    message['Message-ID'] = make_msgid(domain=msgid_domain)
    message.set_content(text, cte='quoted-printable')
    message.add_alternative(html_text, subtype='html', cte='quoted-printable')
    return message.as_bytes()


def log_line(log, address, subject, result):
    stamp = time.strftime('%d/%m/%Y %H:%M:%S')
    log.write(f'"{stamp}","{address}","{subject}","{result}"\r\n')


def send_batched(client, args, records, column, log):
    domain = args.sender.rpartition('@')[2]
    data = build_message(args.sender, args.sender, args.subject, args.text_body, args.html_body,
                         domain)
    messages = 0
    for start in range(0, len(records), args.batch):
        addresses = [record[column] for record in records[start:start + args.batch]]
        refused = client.sendmail(args.sender, addresses, data)
        messages += 1
        for address in addresses:
            log_line(log, address, args.subject, 'refused' if address in refused else 'sent')
    return messages


def send_each(client, args, merger, records, column, log):
    domain = args.sender.rpartition('@')[2]
    for record in records:
        address = record[column]
        subject = merger.fill(args.subject, record)
        data = build_message(args.sender, address, subject, merger.fill(args.text_body, record),
                             merger.fill(args.html_body, record, html_value), domain)
        try:
            client.sendmail(args.sender, [address], data)
            result = 'sent'
        except smtplib.SMTPRecipientsRefused:
            result = 'refused'
        log_line(log, address, subject, result)
    return len(records)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--server', required=True, help='HOST:PORT')
    parser.add_argument('--sender', required=True)
    parser.add_argument('--recipients', required=True)
    parser.add_argument('--subject', required=True)
    parser.add_argument('--text', required=True, help='file of the text version (UTF-8)')
    parser.add_argument('--html', required=True, help='file of the HTML version (UTF-8)')
    parser.add_argument('--log', required=True)
    parser.add_argument('--batch', type=int, default=100)
    args = parser.parse_args()
    with open(args.text, encoding='utf-8') as f:
        args.text_body = f.read()
    with open(args.html, encoding='utf-8') as f:
        args.html_body = f.read()

    start = time.perf_counter()
    names, records, column = read_recipients(args.recipients)
    merger = Merger(names)
    host, _, port = args.server.rpartition(':')
    with open(args.log, 'a', encoding='utf-8', newline='') as log:
        client = smtplib.SMTP(host, int(port))
        client.ehlo()
        if merger.names_any_field(args.subject, args.text_body, args.html_body):
            messages = send_each(client, args, merger, records, column, log)
        else:
            messages = send_batched(client, args, records, column, log)
        client.quit()
    print(len(records), messages, time.perf_counter() - start)


if __name__ == '__main__':
    sys.exit(main())
