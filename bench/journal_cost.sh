#!/usr/bin/env bash
# What the delivery journal costs: the personalised 10,000-recipient session of
# bench/session_vs_python.sh sent through Postfix's smtp-sink on 127.0.0.1 by two builds of
# tessaline-cli in the same run, one that keeps no journal (a build from before it, given as
# BASELINE_CLI) and this one, whose every transaction writes its addresses before the data
# and their outcome after the reply, flushed to the disk by a thread every 100 ms. The goal:
# the journal costs at most 5 % of the throughput. Each session also writes its log (one line
# per address) as users have it; the sent-addresses store is off on both sides.
#
# The baseline differs from this build by more than the journal (the session and the SMTP
# client changed with it), so the ratio is that of the whole change. To see the journal's
# writes alone, give as BASELINE_CLI a script that runs this build with its journal writes
# switched off in a scratch build; its instructions show in `valgrind --tool=callgrind` as
# SendingSession::JournalInFlight and JournalSettled.
#
# Usage: bench/journal_cost.sh BASELINE_CLI [CLI]
#   BASELINE_CLI: a tessaline-cli built without the journal, e.g. from the commit before it:
#     git worktree add /tmp/baseline <commit> && cmake -S /tmp/baseline -B /tmp/baseline/build \
#       -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build /tmp/baseline/build \
#       --target tessaline-cli
#   CLI defaults to ${TESSALINE_BUILD_DIR:-build}/tessaline-cli.
#   RECORDS (default 10000), RUNS (default 5) timed runs each, after a warm-up run, taken in
#   turn; PIN_CPU (default 0) the core every process runs on, "none" to let the scheduler place
#   them. JOURNAL_DIR (default: a temporary folder) is where the projects, so the journals,
#   live: point it at a disk to measure its flushes rather than the temporary folder's.
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=${1:?usage: bench/journal_cost.sh BASELINE_CLI [CLI]}
cli=${2:-${TESSALINE_BUILD_DIR:-build}/tessaline-cli}
records=${RECORDS:-10000}
runs=${RUNS:-5}
pin=
[ "${PIN_CPU:-0}" = none ] || pin="taskset -c ${PIN_CPU:-0}"
for binary in "$baseline" "$cli"; do
  if [ ! -x "$binary" ]; then
    echo "journal_cost: no tessaline-cli at $binary" >&2
    exit 1
  fi
done
baseline=$(cd "$(dirname "$baseline")" && pwd)/$(basename "$baseline")
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
source bench/smtp_sink.sh
install_missing /usr/sbin/smtp-sink=postfix hyperfine=hyperfine

work=$(mktemp -d)
projects=${JOURNAL_DIR:-$work}
mkdir -p "$projects"
sink_pid=
cleanup() {
  if [ -n "$sink_pid" ]; then kill "$sink_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  rm -f "$projects"/journal-*.mlg "$projects"/journal-*.mlg.journal
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
unset TESSALINE_HOME
mkdir -p "$XDG_CONFIG_HOME/tessaline"
settings=$XDG_CONFIG_HOME/tessaline/registry.ini
cat >"$work/registry.ini" <<'INI'
[Software\Tazu Software\Tessaline\Send]
QuickSend=bool:1
PauseCount=int:100000
EmailsDbUse=bool:0
LogUse=bool:1
[Software\Tazu Software\Tessaline\Options]
Setup=int:0
INI

python3 - "$records" "$work" <<'PY'
import sys
count, folder = int(sys.argv[1]), sys.argv[2] + '/'
firsts = ['Hélène', 'Jérôme', 'François', 'Anaïs', 'Loïc', 'Éloïse', 'Noël', 'Cécile']
towns = ['Orléans', 'Besançon', 'Nîmes', 'Québec', 'Créteil', 'Évry', 'Montréal', 'Sète']
with open(folder + 'recipients.csv', 'w', encoding='utf-8', newline='') as out:
    out.write('Prénom;Email;Ville\r\n')
    for i in range(count):
        out.write(f'{firsts[i % 8]};p{i}@example.org;{towns[i * 3 % 8]}\r\n')
paragraph = ('Cette saison, l’équipe a préparé des rencontres, des ateliers et des visites '
             'guidées ; les inscriptions sont ouvertes dès aujourd’hui. ')
open(folder + 'merge.txt', 'w', encoding='utf-8').write(
    'Bonjour {Prénom},\n\n' + paragraph * 6 + '\nÀ bientôt à {Ville} !\n')
open(folder + 'merge.html', 'w', encoding='utf-8').write(
    '<html><body><h1>Bonjour {Prénom}</h1>' + f'<p>{paragraph}</p>' * 12 +
    '<p>À bientôt à <b>{Ville}</b> !</p></body></html>\n')
PY

start_smtp_sink $pin

cp "$work/registry.ini" "$settings"
"$cli" project new "$work/pristine.mlg" --sender lettre@example.org \
  --subject '{Prénom}, les nouvelles de la saison à {Ville}' --text "$work/merge.txt" \
  --html "$work/merge.html" --recipients "$work/recipients.csv" --smtp "127.0.0.1:$port" \
  --smtp-sender lettre@example.org
# A first session fills the settings file with every value, as any user's is after one.
head -n 2 "$work/recipients.csv" >"$work/one.csv"
cp "$work/pristine.mlg" "$work/first.mlg"
"$cli" send "$work/first.mlg" --recipients "$work/one.csv" --log "$work/first.log" >/dev/null 2>&1
cp "$settings" "$work/registry.ini"

echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
session() {  # NAME BINARY
  echo "cp $work/registry.ini $settings && cp $work/pristine.mlg $projects/journal-$1.mlg \
&& rm -f $work/$1.log $projects/journal-$1.mlg.journal"
}
hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/runs.json" \
  --prepare "$(session baseline)" -n without-journal \
  "$pin $baseline send $projects/journal-baseline.mlg --log $work/baseline.log >/dev/null 2>&1" \
  --prepare "$(session current)" -n with-journal \
  "$pin $cli send $projects/journal-current.mlg --log $work/current.log >/dev/null 2>&1" \
  >/dev/null
echo "load average after the runs:  $(cut -d' ' -f1-3 /proc/loadavg)"

for name in baseline current; do
  lines=$(wc -l <"$work/$name.log")
  if [ "$lines" -ne "$records" ]; then
    echo "journal_cost: $name logged $lines addresses, not $records" >&2
    exit 1
  fi
done

python3 - "$work/runs.json" "$records" "$runs" <<'PY'
import json, sys
results = {r['command']: r for r in json.load(open(sys.argv[1]))['results']}
records, runs = int(sys.argv[2]), sys.argv[3]
print(f'{records} personalised recipients, one connection to smtp-sink, {runs} runs each')
print(f'{"":18}{"mean":>10}{"stddev":>10}{"median":>10}{"rate":>12}')
for name in ('without-journal', 'with-journal'):
    r = results[name]
    print(f'{name:18}{r["mean"]:9.3f}s{r["stddev"] or 0:9.3f}s{r["median"]:9.3f}s'
          f'{records / r["median"]:10.0f}/s')
cost = results['with-journal']['median'] / results['without-journal']['median'] - 1
print(f'journal cost (medians): {100 * cost:+.1f} % of the session time; goal <= 5 %: '
      f'{"met" if cost <= 0.05 else "NOT met"}')
PY
