#!/usr/bin/env bash
# Times the reading of recipients files against the usual tools, on the same files:
#   CountLines on a 1 GB file            goal: <= 1.5 x `wc -l`
#   ForEachRecord on 1,000,000 lines     goal: <= 1.0 x `awk -F';' '{n+=NF} END{print n}'`
# Both sides run as processes from a warm page cache; each time is the median of 5 runs
# (hyperfine when installed, else plain timing). The files live in a temporary folder that is
# removed at the end.
#
# Usage: bench/recipients_vs_tools.sh [BUILD_DIR]    (default: build)
set -euo pipefail

build_dir=${1:-build}
bench="$build_dir/bench/recipients_bench"
if [[ ! -x $bench ]]; then
  echo "no $bench: build the target recipients_bench first" >&2
  exit 1
fi
bench=$(cd "$(dirname "$bench")" && pwd)/recipients_bench
runs=5

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-recipients-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
count_file="$work/count.txt"
records_file="$work/records.txt"

# Realistic lines: "Dupont";"Anne";anne.dupont123@example.org;75011;Paris
generate() {  # generate FILE MAX_LINES MAX_BYTES
  awk -v lines="$2" -v bytes="$3" 'BEGIN {
    split("Dupont Martin Bernard Dubois Thomas Robert Richard Petit Durand Leroy Moreau Simon", last, " ")
    split("Anne Jean Marie Pierre Luc Sophie Paul Claire Julie Marc Lea Louis", first, " ")
    split("Paris Lyon Marseille Toulouse Nice Nantes Strasbourg Montpellier Bordeaux Lille", town, " ")
    size = 0
    for (i = 0; i < lines && size < bytes; i++) {
      a = last[i % 12 + 1]; b = first[int(i / 12) % 12 + 1]
      line = sprintf("\"%s\";\"%s\";%s.%s%d@example.org;%05d;%s", a, b, tolower(b), tolower(a), i,
                     75000 + i % 1000, town[i % 10 + 1])
      print line
      size += length(line) + 1
    }
  }' > "$1"
}

echo "Generating the files in $work ..."
generate "$count_file" 1000000000 $((1024 * 1024 * 1024))
generate "$records_file" 1000000 999999999999
cat "$count_file" "$records_file" > /dev/null  # into the page cache
cat "$count_file" "$records_file" > /dev/null

# median_seconds NAME COMMAND: the median wall time of $runs runs, in seconds.
median_seconds() {
  local name=$1 command=$2
  if command -v hyperfine > /dev/null; then
    hyperfine --style none --warmup 1 --runs "$runs" -n "$name" \
      --export-csv "$work/$name.csv" "$command" > /dev/null
    awk -F, 'NR == 2 { printf "%.4f", $4 }' "$work/$name.csv"
  else
    local times=() start end
    bash -c "$command" > /dev/null  # warm-up
    for ((i = 0; i < runs; i++)); do
      start=$(date +%s%N)
      bash -c "$command" > /dev/null
      end=$(date +%s%N)
      times+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
  fi
}

# One iteration of one benchmark per process, like one run of the tool.
cpp() {  # cpp BENCHMARK VARIABLE FILE
  echo "$2='$3' '$bench' --benchmark_filter='^$1' --benchmark_min_time=0"
}

# The results first agree.
lines_wc=$(wc -l < "$count_file")
lines_cpp=$(TESSALINE_BENCH_COUNT_FILE="$count_file" "$bench" --benchmark_filter='^BM_CountLines' \
  --benchmark_min_time=0 --benchmark_format=json | awk -F': ' '/"lines"/ { printf "%d", $2 }')
values_awk=$(awk -F';' '{n+=NF} END{print n}' "$records_file")
values_cpp=$(TESSALINE_BENCH_RECORDS_FILE="$records_file" "$bench" \
  --benchmark_filter='^BM_ForEachRecord' --benchmark_min_time=0 --benchmark_format=json |
  awk -F': ' '/"values"/ { printf "%d", $2 }')
if [[ $lines_wc != "$lines_cpp" || $values_awk != "$values_cpp" ]]; then
  echo "results differ: wc $lines_wc, CountLines $lines_cpp; awk $values_awk, ForEachRecord $values_cpp" >&2
  exit 1
fi

wc_s=$(median_seconds wc "wc -l '$count_file'")
count_s=$(median_seconds CountLines "$(cpp BM_CountLines TESSALINE_BENCH_COUNT_FILE "$count_file")")
awk_s=$(median_seconds awk "awk -F';' '{n+=NF} END{print n}' '$records_file'")
each_s=$(median_seconds ForEachRecord \
  "$(cpp BM_ForEachRecord TESSALINE_BENCH_RECORDS_FILE "$records_file")")

awk_name=$(readlink -f "$(command -v awk)")
timer=$(command -v hyperfine > /dev/null && echo hyperfine || echo "plain timing")
size_mb=$(($(stat -c %s "$count_file") / 1024 / 1024))
echo
echo "Medians of $runs runs ($timer), page cache warm:"
awk -v wc="$wc_s" -v count="$count_s" -v aw="$awk_s" -v each="$each_s" -v lines="$lines_wc" \
  -v size="$size_mb" -v values="$values_awk" -v awkname="$awk_name" 'BEGIN {
  printf "count lines, %d MB, %d lines:\n", size, lines
  printf "  wc -l          %8.3f s\n  CountLines     %8.3f s   ratio %.2f (goal <= 1.50)\n", wc, count, count / wc
  printf "read records, 1000000 lines, %d values:\n", values
  printf "  %-14s %8.3f s\n  ForEachRecord  %8.3f s   ratio %.2f (goal <= 1.00)\n", awkname, aw, each, each / aw
}'
