#!/usr/bin/env bash
# Times the tokenizer's rewrite pass (bench/html_parser_bench.cpp, BM_TokenizeAndRebuild)
# against Python's html.parser on the same 5 MB page, and prints both medians and their ratio.
# The goal: the C++ pass at least 10 times faster.
#
# Usage: bench/html_parser_vs_python.sh [BENCH_BINARY]
#   BENCH_BINARY defaults to ${TESSALINE_BUILD_DIR:-build}/bench/html_parser_bench.
# Python: a do-nothing HTMLParser subclass; one pass = feed the whole text, then close; median of
# 5 passes. Wall-clock and CPU times are both shown: on a busy machine the CPU times compare
# the work better. C++: median of 5 Google Benchmark repetitions of the pass (each repetition is the
# mean of as many passes as fit its minimum time). Both read the same bytes: the bench binary
# writes the page to a temporary file and is then pointed at that file.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-${TESSALINE_BUILD_DIR:-build}/bench/html_parser_bench}
if [ ! -x "$bench" ]; then
  echo "html_parser_vs_python: no bench binary at $bench (build the html_parser_bench target)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page=$work/page.html
"$bench" --write-page "$page"

python_seconds=$(python3 - "$page" <<'PY'
import statistics, sys, time
from html.parser import HTMLParser

class Quiet(HTMLParser):
    pass  # every handler stays the base class's no-op

with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
wall, cpu = [], []
for _ in range(5):
    parser = Quiet()
    start, start_cpu = time.perf_counter(), time.process_time()
    parser.feed(text)
    parser.close()
    wall.append(time.perf_counter() - start)
    cpu.append(time.process_time() - start_cpu)
print(f"{statistics.median(wall):.6f} {statistics.median(cpu):.6f}")
PY
)

TESS_HTML_BENCH_PAGE=$page "$bench" --benchmark_filter='^BM_TokenizeAndRebuild$' \
  --benchmark_repetitions=5 --benchmark_format=json --benchmark_out="$work/cpp.json" \
  --benchmark_out_format=json >/dev/null
cpp_seconds=$(python3 - "$work/cpp.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = next(r for r in runs if r.get("aggregate_name") == "median")
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[median["time_unit"]]
print(f"{median['real_time'] * scale:.6f} {median['cpu_time'] * scale:.6f}")
PY
)

size=$(stat -c %s "$page")
python3 - "$size" $python_seconds $cpp_seconds <<'PY'
import sys
size = int(sys.argv[1])
py, py_cpu, cpp, cpp_cpu = (float(x) for x in sys.argv[2:6])
mb = size / 1e6
print(f"page: {size} bytes; medians of 5, wall clock (CPU time in brackets)")
print(f"python html.parser:  {py * 1000:8.1f} ms ({py_cpu * 1000:8.1f} ms)  {mb / py:7.1f} MB/s")
print(f"THTMLPARSER rewrite: {cpp * 1000:8.1f} ms ({cpp_cpu * 1000:8.1f} ms)  {mb / cpp:7.1f} MB/s")
print(f"ratio: {py / cpp:.1f} x faster ({py_cpu / cpp_cpu:.1f} x in CPU time); goal: at least 10 x")
PY
