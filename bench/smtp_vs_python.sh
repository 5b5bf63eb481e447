#!/usr/bin/env bash
# Sends the same 20 KB message 1,000 times over one connection to Postfix's smtp-sink on
# 127.0.0.1, with SmtpClient (bench/smtp_bench.cpp, --run) and with Python's smtplib, and prints
# the messages per second side by side. The goal: SmtpClient faster than smtplib.
#
# Usage: bench/smtp_vs_python.sh [BENCH_BINARY]
#   BENCH_BINARY defaults to ${TESSALINE_BUILD_DIR:-build}/bench/smtp_bench.
#   COUNT (default 1000) sets the number of transactions, SIZE (default 20480) the message size.
# Both sides send HELO/EHLO once, then per message "MAIL FROM", one "RCPT TO", "DATA", the
# dot-stuffed message, an empty line and "." — the same bytes — and "QUIT" at the end.
# Installs postfix (for /usr/sbin/smtp-sink only; the mail service itself is not used) when
# it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-${TESSALINE_BUILD_DIR:-build}/bench/smtp_bench}
count=${COUNT:-1000}
size=${SIZE:-20480}
if [ ! -x "$bench" ]; then
  echo "smtp_vs_python: no bench binary at $bench (build the smtp_bench target)" >&2
  exit 1
fi
source bench/smtp_sink.sh
install_missing /usr/sbin/smtp-sink=postfix

work=$(mktemp -d)
sink_pid=
cleanup() {
  if [ -n "$sink_pid" ]; then kill "$sink_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_smtp_sink

"$bench" --write-message "$work/message.eml" "$size"
read -r cpp_count cpp_seconds _ < <("$bench" --run "127.0.0.1:$port" "$count" "$work/message.eml")

read -r py_count py_seconds < <(python3 - "$port" "$count" "$work/message.eml" <<'PY'
import smtplib, sys, time
port, count, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
# The client adds an empty line after the message: give smtplib the same bytes.
message = open(path, 'rb').read() + b'\r\n'
start = time.perf_counter()
client = smtplib.SMTP('127.0.0.1', port)
client.helo()
for _ in range(count):
    code, _ = client.mail('bench@example.org')
    assert code == 250
    code, _ = client.rcpt('sink@example.org')
    assert code == 250
    code, _ = client.data(message)
    assert code == 250
client.quit()
print(count, time.perf_counter() - start)
PY
)

python3 - "$cpp_count" "$cpp_seconds" "$py_count" "$py_seconds" "$size" <<'PY'
import sys
cpp_count, cpp_seconds, py_count, py_seconds, size = sys.argv[1:]
cpp_rate = int(cpp_count) / float(cpp_seconds)
py_rate = int(py_count) / float(py_seconds)
print(f"{int(cpp_count)} transactions of a {int(size)}-byte message over one connection to smtp-sink")
print(f"SmtpClient           {cpp_rate:10.0f} messages/s ({float(cpp_seconds):.3f} s)")
print(f"Python smtplib  {py_rate:10.0f} messages/s ({float(py_seconds):.3f} s)")
print(f"ratio           {cpp_rate / py_rate:10.2f}x")
PY
