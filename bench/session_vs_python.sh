#!/usr/bin/env bash
# Runs whole sending sessions to 10,000 recipients through Postfix's smtp-sink on 127.0.0.1 with
# `tessaline-cli send` and with a Python smtplib mail merge (bench/mail_merge.py), for the same
# message (text with an HTML alternative) sent as is and personalised, and prints the recipients
# per second side by side. The goals: Tessaline at least 3 times the script for the personalised
# session; the quick-mode session limited by the server, judged against Postfix's smtp-source
# (a C client, no pipelining, like both senders) sending the same message bytes in the same
# transactions, by the share of the session's time Tessaline spends on the CPU, and by its rate
# once the cost of a session of one recipient (start, settings, project, history) is taken off.
#
# Usage: bench/session_vs_python.sh [CLI_BINARY]
#   CLI_BINARY defaults to ${TESSALINE_BUILD_DIR:-build}/tessaline-cli (build it Release).
#   RECORDS (default 10000) sets the number of recipients, RUNS (default 3) the timed runs of
#   each case (after one warm-up run). PIN_CPU (default 0) is the core every process runs on;
#   "none" lets the scheduler place them.
# On one core the figures are steady; with the client and the server on two cores of this virtual
# machine every reply costs a wake-up across cores (tens of microseconds), which multiplies the
# time of every sender by five or so and makes it depend on where the scheduler put them.
# Tessaline runs with its own settings in a temporary HOME: quick mode on, the automatic pause
# after 100,000 messages (so never here), the sent-addresses store off (the script keeps none),
# the log on (one line per address, as the script writes too), and the setup options all off, so
# no signature block and no publisher's copy: both sides send the same message. Each run starts
# from the same project, settings and an empty log. Times are whole processes (hyperfine), so
# both sides pay their start-up and the reading of the recipients file.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
cli=${1:-${TESSALINE_BUILD_DIR:-build}/tessaline-cli}
records=${RECORDS:-10000}
runs=${RUNS:-3}
pin=
[ "${PIN_CPU:-0}" = none ] || pin="taskset -c ${PIN_CPU:-0}"
if [ ! -x "$cli" ]; then
  echo "session_vs_python: no tessaline-cli at $cli (build the tessaline-cli target)" >&2
  exit 1
fi
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
if ! "$cli" --help | grep -q '^ *tessaline-cli send '; then
  echo "session_vs_python: $cli has no send command yet" >&2
  exit 1
fi
source bench/smtp_sink.sh
install_missing /usr/sbin/smtp-sink=postfix hyperfine=hyperfine

work=$(mktemp -d)
sink_pid=
cleanup() {
  if [ -n "$sink_pid" ]; then kill "$sink_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- The sandbox Tessaline runs in -------------------------------------------------------------
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
unset TESSALINE_HOME
mkdir -p "$XDG_CONFIG_HOME/tessaline" "$work/pristine"
settings=$XDG_CONFIG_HOME/tessaline/registry.ini
cat >"$work/pristine/registry.ini" <<'INI'
[Software\Tazu Software\Tessaline\Send]
QuickSend=bool:1
PauseCount=int:100000
EmailsDbUse=bool:0
LogUse=bool:1
[Software\Tazu Software\Tessaline\Options]
Setup=int:0
INI

# --- Recipients and message ---------------------------------------------------------------------
python3 - "$records" "$work" <<'PY'
import sys, unicodedata
count, folder = int(sys.argv[1]), sys.argv[2] + '/'
firsts = ['Hélène', 'Jérôme', 'François', 'Anaïs', 'Loïc', 'Éloïse', 'Noël', 'Cécile',
          'Gaëtan', 'Maëlle', 'Zoé', 'André', 'Bérénice', 'Clément', 'Inès', 'Raphaël']
lasts = ['Dupré', 'Lefèvre', 'Bézier', 'Château', 'Mézières', 'Pétain-Côté', 'Daguerre',
         'Müller', 'Ferré', 'Gérard', 'Lévêque', 'Besançon', 'Théron', 'Noël', 'Rémy']
towns = ['Orléans', 'Besançon', 'Nîmes', 'Québec', 'Créteil', 'Évry', 'Saint-Étienne',
         'Montréal', 'Béziers', 'Sète', 'Sainte-Adèle', 'Trois-Rivières', 'Lévis']
ascii = lambda s: unicodedata.normalize('NFKD', s).encode('ascii', 'ignore').decode().lower()
with open(folder + 'recipients.csv', 'w', encoding='utf-8', newline='') as out:
    out.write('Prénom;Nom;Email;Ville\r\n')
    for i in range(count):
        first, last = firsts[i % len(firsts)], lasts[i * 7 % len(lasts)]
        town = towns[i * 11 % len(towns)]
        address = f'{ascii(first)}.{ascii(last).replace(" ", "")}.{i}@example.org'
        out.write(f'{first};{last};{address};{town}\r\n')

# Two versions of one newsletter: names fixed, or the recipient's first name and town.
paragraph = ('Cette saison, l’équipe a préparé des rencontres, des ateliers et des visites '
             'guidées ; les inscriptions sont ouvertes dès aujourd’hui, à tarif réduit pour '
             'les adhérents. Réservez tôt : les places sont limitées et s’envolent vite. ')
for kind, name, town in (('plain', 'cher adhérent', 'votre région'),
                         ('merge', '{Prénom}', '{Ville}')):
    text = f'Bonjour {name},\n\n' + ''.join(
        f'{paragraph}\n\n' for _ in range(6)) + f'À bientôt à {town} !\nL’équipe Tessaline\n'
    html = ('<html><head><meta charset="utf-8"><title>Nouvelles</title></head>'
            '<body style="font-family: sans-serif">\n'
            f'<h1>Bonjour {name}</h1>\n' + ''.join(
                f'<p style="margin: 0 0 1em 0">{paragraph}</p>\n' for _ in range(12)) +
            f'<table><tr><td>Près de chez vous</td><td><b>{town}</b></td></tr></table>\n'
            f'<p>À bientôt à {town} !<br>L’équipe Tessaline</p></body></html>\n')
    open(folder + f'{kind}.txt', 'w', encoding='utf-8').write(text)
    open(folder + f'{kind}.html', 'w', encoding='utf-8').write(html)
PY
plain_subject='Les nouvelles de la saison'
merge_subject='{Prénom}, les nouvelles de la saison à {Ville}'

# --- The server ---------------------------------------------------------------------------------
start_smtp_sink $pin

sender=lettre@example.org
cp "$work/pristine/registry.ini" "$settings"
for kind in plain merge; do
  subject=$plain_subject
  [ $kind = merge ] && subject=$merge_subject
  "$cli" project new "$work/pristine/$kind.mlg" --sender "$sender" --subject "$subject" \
    --text "$work/$kind.txt" --html "$work/$kind.html" --recipients "$work/recipients.csv" \
    --smtp "127.0.0.1:$port" --smtp-sender "$sender"
  # The message of the first recipient, for smtp-source (which adds the CR itself).
  "$cli" build "$work/pristine/$kind.mlg" --record 1 -o "$work/$kind.eml"
  tr -d '\r' <"$work/$kind.eml" >"$work/$kind.source"
done
# A first session on a copy fills the settings file with every value, as any user's is after
# it: the program writes each missing value back with its own replacement of the file, which
# would otherwise add some sixty synced writes to every timed run.
head -n 2 "$work/recipients.csv" >"$work/one.csv"
cp "$work/pristine/plain.mlg" "$work/first.mlg"
"$cli" send "$work/first.mlg" --recipients "$work/one.csv" --log "$work/first.log" >/dev/null 2>&1
for value in QuickSend=bool:1 PauseCount=int:100000 EmailsDbUse=bool:0 LogUse=bool:1 \
  Setup=int:0; do
  if ! grep -qx "$value" "$settings"; then
    echo "session_vs_python: the settings lost $value after the first session" >&2
    exit 1
  fi
done
cp "$settings" "$work/pristine/registry.ini"

# --- The runs -----------------------------------------------------------------------------------
echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
timed() {  # NAME PREPARE COMMAND
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/$1.json" \
    --prepare "$2" -n "$1" "$3" >/dev/null
}
tessaline_session() {  # NAME KIND [SEND OPTIONS]
  local name=$1 kind=$2
  shift 2
  timed "$name" \
    "cp $work/pristine/registry.ini $settings && cp $work/pristine/$kind.mlg $work/$kind.mlg \
      && rm -f $work/$name.log" \
    "$pin $cli send $work/$kind.mlg --log $work/$name.log $* 2>$work/$name.err >/dev/null"
}
for kind in plain merge; do
  subject=$plain_subject
  [ $kind = merge ] && subject=$merge_subject
  tessaline_session "tessaline-$kind" $kind
  timed "python-$kind" "rm -f $work/python-$kind.log" \
    "$pin python3 $repo/bench/mail_merge.py --server 127.0.0.1:$port --sender $sender \
      --recipients $work/recipients.csv --subject '$subject' --text $work/$kind.txt \
      --html $work/$kind.html --log $work/python-$kind.log >/dev/null"
  # The same recipients in the same transactions, by a C client that does nothing else.
  per_message=100
  [ $kind = merge ] && per_message=1
  timed "source-$kind" true \
    "$pin /usr/sbin/smtp-source -d -m $(((records + per_message - 1) / per_message)) \
      -r $per_message -F $work/$kind.source -f $sender -t rcpt@example.org -M '[127.0.0.1]' \
      127.0.0.1:$port"
done
# What a session costs besides its recipients: start, settings, project, history and report.
tessaline_session tessaline-one plain --limit 1
echo "load average after the runs:  $(cut -d' ' -f1-3 /proc/loadavg)"

# Every sender must have logged every address of its last run.
for log in tessaline-plain tessaline-merge python-plain python-merge; do
  lines=$(wc -l <"$work/$log.log")
  if [ "$lines" -ne "$records" ]; then
    echo "session_vs_python: $log logged $lines addresses, not $records" >&2
    [ -f "$work/$log.err" ] && tail -3 "$work/$log.err" >&2
    exit 1
  fi
done

python3 - "$work" "$records" "$runs" "${PIN_CPU:-0}" <<'PY'
import json, sys
folder, records, runs, cpu = sys.argv[1] + '/', int(sys.argv[2]), sys.argv[3], sys.argv[4]
def result(name):
    r = json.load(open(f'{folder}{name}.json'))['results'][0]
    return r['mean'], r['stddev'] or 0.0, r['user'] + r['system']
fixed, _, _ = result('tessaline-one')
where = 'placed by the scheduler' if cpu == 'none' else f'all on core {cpu}'
print(f'{records} recipients, one connection to smtp-sink, mean of {runs} runs (whole processes,'
      f' {where})')
print(f'{"":36}{"Tessaline":>11}{"Python":>11}{"ratio":>8}{"smtp-source":>13}{"T/source":>10}'
      f'{"T CPU":>7}{"T net":>10}')
rows = {}
for kind, label in (('plain', 'as is, quick mode (batches of 100)'),
                    ('merge', 'personalised (one per recipient)')):
    t, t_dev, t_cpu = rows[kind] = result(f'tessaline-{kind}')
    p, _, _ = result(f'python-{kind}')
    s, _, _ = result(f'source-{kind}')
    net = f'{(records - 1) / (t - fixed):8.0f}/s' if t > fixed else f'{"-":>10}'
    print(f'{label:36}{records / t:9.0f}/s{records / p:9.0f}/s{p / t:7.2f}x'
          f'{records / s:11.0f}/s{s / t:9.2f}x{100 * t_cpu / t:6.0f}%{net}')
    print(f'{"  seconds":36}{t:9.3f} s{p:9.3f} s{"":8}{s:11.3f} s   (Tessaline ±{t_dev:.3f} s)')
print(f'Tessaline session of 1 recipient: {fixed:.3f} s')
print('ratio: Tessaline / Python; T/source: Tessaline / smtp-source rate for the same transactions;'
      "\nT CPU: Tessaline's user + system time over its wall time; T net: Tessaline's rate once"
      '\nthe 1-recipient session is taken off.')
merge_ratio = result('python-merge')[0] / rows['merge'][0]
print(f'personalised goal (Tessaline >= 3x Python): {merge_ratio:.1f}x, '
      f'{"met" if merge_ratio >= 3 else "NOT met"}')
PY
