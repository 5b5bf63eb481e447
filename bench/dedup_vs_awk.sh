#!/usr/bin/env bash
# Times the deduplication of a recipients file against awk on the same file:
#   tessaline-cli dedup FILE --options 42 (invalid dropped, domains counted, blacklist asked)
#   goal: <= 2 x `awk -F';' '!seen[tolower($1)]++'`
# on 1,000,000 lines of which about 20% repeat an earlier address in another letter case. A
# second pair adds the writing of the result (--apply over a fresh copy, awk into a file).
# Peak memory of the tessaline run comes from /usr/bin/time -v (Debian package "time").
#
# Usage: bench/dedup_vs_awk.sh [BUILD_DIR]    (default: build; use a Release build)
set -euo pipefail

build_dir=${1:-build}
cli=$(cd "$build_dir" && pwd)/tessaline-cli
[[ -x $cli ]] || { echo "no $cli: build tessaline-cli first" >&2; exit 1; }
command -v hyperfine > /dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-dedup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program's settings and folders stay inside the work folder.
export HOME=$work/home TESSALINE_HOME=$work/app XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$HOME"
list=$work/list.txt

# "Email;Nom;Prenom;Ville" then 1,000,000 records; every fifth repeats an earlier address with
# its letters in upper case.
awk 'BEGIN {
  split("Dupont Martin Bernard Dubois Thomas Robert Richard Petit Durand Leroy Moreau Simon", last, " ")
  split("Paris Lyon Marseille Toulouse Nice Nantes Strasbourg Montpellier Bordeaux Lille", town, " ")
  srand(42)
  print "Email;Nom;Ville"
  for (i = 0; i < 1000000; i++) {
    if (i % 5 == 4) {
      n = int(rand() * i); a = toupper(sprintf("%s.%d@example%d.org", tolower(last[n % 12 + 1]), n, n % 50))
    } else {
      a = sprintf("%s.%d@example%d.org", tolower(last[i % 12 + 1]), i, i % 50)
    }
    printf "%s;%s;%s\n", a, last[i % 12 + 1], town[i % 10 + 1]
  }
}' > "$list"
echo "input: $(wc -l < "$list") lines, $(du -h "$list" | cut -f1)"

hyperfine --warmup 1 --runs 5 --export-json "$work/read.json" \
  -n tessaline "$cli dedup $list --options 42" \
  -n awk "awk -F';' '!seen[tolower(\$1)]++' $list > /dev/null"
hyperfine --warmup 1 --runs 5 --export-json "$work/apply.json" \
  --prepare "cp $list $work/copy.txt" \
  -n tessaline-apply "$cli dedup $work/copy.txt --options 42 --apply" \
  -n awk-write "awk -F';' '!seen[tolower(\$1)]++' $work/copy.txt > $work/awk.txt"

ratio() {  # ratio JSON: the first command's median over the second's
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print("%.2f" % (r[0]["median"]/r[1]["median"]))' "$1"
}
echo "ratio tessaline/awk (dedup, counts only): $(ratio "$work/read.json")  goal <= 2"
echo "ratio tessaline/awk (result written):     $(ratio "$work/apply.json")"

if [[ -x /usr/bin/time ]]; then
  for run in "$cli dedup $list --options 42" "awk -F; !seen[tolower(\$1)]++ $list"; do
    peak=$( { /usr/bin/time -v $run > /dev/null; } 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
    echo "peak RSS ${run%% *}: $((peak / 1024)) MB"
  done
fi
