#!/usr/bin/env bash
# Builds the same personalised mailing (20 KB of HTML with 30 fields, a 10 KB text version, two
# embedded 50 KB images, one 100 KB attachment) for each of 10,000 recipients, with BuildMessage
# (bench/mime_builder_bench.cpp, --run) and with Python's standard email package, and prints the
# messages built per second side by side. The goal: BuildMessage at least 10 times Python's rate.
#
# Usage: bench/mime_vs_python.sh [BENCH_BINARY]
#   BENCH_BINARY defaults to ${TESSALINE_BUILD_DIR:-build}/bench/mime_builder_bench.
#   RECORDS (default 10000) sets the number of recipients; PY_RECORDS (default RECORDS) lets
#   Python build fewer, its rate being steady after a few hundred messages.
# Both sides personalise every text, write the three multipart levels, quoted-printable bodies,
# Base64 objects and attachment, encoded header words and a Message-ID, and produce the whole
# message text with CR LF line ends. Python's HTML pass is a plain replacement (no tokenizer),
# which favours it.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-${TESSALINE_BUILD_DIR:-build}/bench/mime_builder_bench}
records=${RECORDS:-10000}
py_records=${PY_RECORDS:-$records}
if [ ! -x "$bench" ]; then
  echo "mime_vs_python: no bench binary at $bench (build the mime_builder_bench target)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-fixture "$work/fixture"

read -r cpp_count cpp_seconds cpp_bytes < <("$bench" --run "$work/fixture" "$records")

read -r py_count py_seconds py_bytes < <(python3 - "$work/fixture" "$py_records" <<'PY'
import email.charset, re, sys, time
from email import encoders, utils
from email.header import Header
from email.mime.base import MIMEBase
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

folder, count = sys.argv[1].rstrip('/') + '/', int(sys.argv[2])
# Quoted-printable bodies, as BuildMessage writes them.
email.charset.add_charset('utf-8', email.charset.QP, email.charset.QP, 'utf-8')
read = lambda name: open(folder + name, 'rb').read()
html_source = read('message.html').decode('utf-8')
text_body = read('message.txt').decode('utf-8')
images = [('banner.jpg', read('banner.jpg')), ('logo.png', read('logo.png'))]
attachment = read('brochure.pdf')
lines = read('records.txt').decode('utf-8').split('\r\n')
index = {name.lower(): i for i, name in enumerate(lines[0].split(';'))}
records = [line.split(';') for line in lines[1:] if line]
group = re.compile(r'\{([^}]*)\}')

def merge(text, record):
    def value(m):
        i = index.get(m.group(1).lower())
        return m.group(0) if i is None else record[i]
    return group.sub(value, text)

def build(record):
    html = merge(html_source, record)
    for name, _ in images:
        html = html.replace(folder + name, 'cid:' + name)
    html = html.encode('ascii', 'xmlcharrefreplace').decode('ascii')
    mixed = MIMEMultipart('mixed')
    mixed['From'] = Header('Boutique Été', 'utf-8').encode() + ' <ventes@example.org>'
    mixed['To'] = merge('{Field1} {Field2}', record) + ' <' + record[0] + '>'
    mixed['Reply-To'] = 'Service client <sav@example.org>'
    mixed['Subject'] = Header(merge("{Field1}, notre sélection de l'été", record), 'utf-8')
    mixed['Date'] = utils.formatdate(localtime=True)
    mixed['Message-ID'] = utils.make_msgid(domain='example.org')
    mixed['Importance'] = 'normal'
    related = MIMEMultipart('related')
    alternative = MIMEMultipart('alternative')
    alternative.attach(MIMEText(merge(text_body, record), 'plain', 'utf-8'))
    alternative.attach(MIMEText(html, 'html', 'utf-8'))
    related.attach(alternative)
    for name, data in images:
        part = MIMEImage(data, 'jpeg' if name.endswith('.jpg') else 'png', name=name)
        part['Content-ID'] = '<' + name + '>'
        related.attach(part)
    mixed.attach(related)
    part = MIMEBase('application', 'octet-stream', name='brochure.pdf')
    part.set_payload(attachment)
    encoders.encode_base64(part)
    part['Content-Disposition'] = 'attachment; filename="brochure.pdf"'
    mixed.attach(part)
    return mixed.as_bytes(policy=mixed.policy.clone(linesep='\r\n'))

size = 0
start = time.perf_counter()
for n in range(count):
    size += len(build(records[n % len(records)]))
print(f"{count} {time.perf_counter() - start:.6f} {size}")
PY
)

python3 - "$cpp_count" "$cpp_seconds" "$cpp_bytes" "$py_count" "$py_seconds" "$py_bytes" <<'PY'
import sys
cpp_n, cpp_s, cpp_b, py_n, py_s, py_b = (float(x) for x in sys.argv[1:7])
cpp_rate, py_rate = cpp_n / cpp_s, py_n / py_s
print(f"messages of about {cpp_b / cpp_n / 1024:.0f} KB (Python: {py_b / py_n / 1024:.0f} KB)")
print(f"python email:  {py_n:6.0f} messages in {py_s:7.2f} s  {py_rate:8.1f} messages/s")
print(f"BuildMessage:  {cpp_n:6.0f} messages in {cpp_s:7.2f} s  {cpp_rate:8.1f} messages/s")
print(f"ratio: {cpp_rate / py_rate:.1f} x faster; goal: at least 10 x")
PY
