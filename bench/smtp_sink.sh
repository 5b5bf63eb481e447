# Sourced by the benchmarks that send to Postfix's smtp-sink on 127.0.0.1 (not run by itself).

# install_missing COMMAND=PACKAGE...: installs, with apt-get, the Debian package of every command
# that is not on this machine (smtp-sink comes with postfix, whose mail service is not used).
install_missing() {
  local missing=() pair
  for pair in "$@"; do
    [ -x "${pair%%=*}" ] || command -v "${pair%%=*}" >/dev/null || missing+=("${pair#*=}")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# start_smtp_sink [PREFIX...]: starts smtp-sink on a free port of 127.0.0.1 (run through PREFIX,
# e.g. taskset, when given) and waits until it answers; sets port and sink_pid, which the
# caller's clean-up kills.
start_smtp_sink() {
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  # -u: smtp-sink drops root privileges to this user once listening.
  local sink_user
  sink_user=$(id -un)
  [ "$sink_user" = root ] && sink_user=nobody
  "$@" /usr/sbin/smtp-sink -u "$sink_user" "127.0.0.1:$port" 64 &
  sink_pid=$!
  for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
    sleep 0.1
  done
}
