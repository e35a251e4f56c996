# shellcheck shell=bash
# What the scripts that start the test peers share (sourced, not run, after
# lib/processes.sh): the pid files and configurations under $dir, the record
# of what a start began ($record), starting a peer once and waiting until it
# listens, and squid's configuration. The sourcing script sets dir, record,
# link (the namespace link's address, or empty) and say(); peer_env, when
# set, is a command prefix (`env NAME=value ...`) for every peer it starts.

peer_env=()

# The exit status of a start that could not start every peer: "skipped"
# (77) for a CTest fixture outside CI, a failure otherwise.
start_failure() {
  if [ -n "$record" ] && [ "${CI:-}" != true ]; then echo 77; else echo 1; fi
}

# Notes that this run started `name` (a peer, or "netns"), for stop --only.
# run_peer runs in a pipeline's subshell, so the note goes to a file.
note_started() {
  [ -z "$record" ] || echo "$1" >>"$record.new"
}

pid_of() { cat "$dir/$1.pid" 2>/dev/null; }

alive() {
  local pid
  pid=$(pid_of "$1")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

stop_one() {
  stop_process "$(pid_of "$1")"
  rm -f "$dir/$1.pid"
}

# True once something listens on address:port, within about 10 seconds.
wait_listening() {
  local where=$1
  for _ in $(seq 100); do
    ss -Hltn "sport = :${where##*:}" 2>/dev/null | grep -qF "$where " && return 0
    sleep 0.1
  done
  return 1
}

# Starts `name` with the configuration text on stdin unless it already runs
# with exactly that configuration, and waits until it listens on `where`
# (address:port). The rest of the arguments are the command; "{conf}" in it
# stands for the configuration file.
run_peer() {
  local name=$1 where=$2
  shift 2
  local conf="$dir/$name.conf" fresh
  fresh=$(cat)
  if alive "$name" && [ -f "$conf" ] && [ "$(cat "$conf")" = "$fresh" ]; then
    return 0
  fi
  stop_one "$name"
  printf '%s\n' "$fresh" >"$conf"
  local args=()
  for a in "$@"; do args+=("${a//\{conf\}/$conf}"); done
  "${peer_env[@]}" "${args[@]}" >>"$dir/$name.out" 2>&1 </dev/null &
  echo $! >"$dir/$name.pid"
  note_started "$name"
  if ! wait_listening "$where"; then
    say "$name did not start; see $dir/$name.out and its log" >&2
    tail -n 5 "$dir/$name.out" >&2 2>/dev/null
    stop_one "$name"
    return 1
  fi
}

# ---- squid ----

# A squid of its own under $dir/squid-<name> on 127.0.0.1:port (and the
# link), serving the loopback and the namespace's clients, with `auth` (its
# auth_param and http_access lines) at the end.
squid_conf() {
  local name=$1 port=$2 auth=$3
  echo "http_port 127.0.0.1:$port"
  [ -n "$link" ] && echo "http_port $link:$port"
  cat <<CONF
pid_filename $dir/squid-$name/squid.pid
cache_log $dir/squid-$name/cache.log
access_log $dir/squid-$name/access.log
coredump_dir $dir/squid-$name
cache_effective_user proxy
cache deny all
cache_mem 4 MB
netdb_filename none
pinger_enable off
logfile_rotate 0
shutdown_lifetime 0 seconds
request_start_timeout 5 seconds
acl clients src 127.0.0.0/8 $NETNS_HOST_ADDR/$NETNS_PREFIX
http_access deny !clients
CONF
  printf '%s\n' "$auth"
}

# Starts the squid `name` as the service `service` (squid's -n: one name for
# each running squid).
start_squid() {
  local name=$1 port=$2 auth=$3 service=$4
  mkdir -p "$dir/squid-$name"
  chown proxy "$dir/squid-$name"
  squid_conf "$name" "$port" "$auth" |
    run_peer "squid-$name" "127.0.0.1:$port" squid -N -n "$service" -f "{conf}"
}
