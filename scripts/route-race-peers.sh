#!/usr/bin/env bash
# The peers of the route-race tests and benchmark: two network namespaces
# for the console and a squid that both reach.
#
#   ostiva-rt-drop    every packet to 127.0.0.0/8 is dropped (an nft rule in
#                     the namespace), so a direct connection to the server's
#                     loopback address waits for its limit, as behind a
#                     firewall that drops;
#   ostiva-rt-refuse  no rule: nothing listens on the namespace's own
#                     loopback, so the direct connection is refused at once.
#
# Each namespace has a veth link to the root namespace, where squid (no
# authentication) listens on the link addresses; squid reaches the bundled
# server on the root namespace's 127.0.0.1. Ports 39240-39259 are this
# script's. Run as root.
#
# Usage: route-race-peers.sh start | stop | env
# "start" exits 77 when it cannot run (not root, a tool missing), 1 under
# CI=true; "env" prints the KEY=VALUE lines the tests read.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/processes.sh
source "$here/lib/processes.sh"

dir=${OSTIVA_ROUTE_RACE_DIR:-/tmp/ostiva-route-race}
SQUID_PORT=39240
# name, root-side interface, namespace-side interface, /30 network prefix
links=("ostiva-rt-drop ostiva-rtdh ostiva-rtdc 10.231.92"
  "ostiva-rt-refuse ostiva-rtrh ostiva-rtrc 10.231.93")

say() { echo "route-race-peers: $*"; }

cannot() {
  say "$*" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
}

print_env() {
  echo "SQUID_PORT=$SQUID_PORT"
  echo "DROP_NETNS=ostiva-rt-drop"
  echo "DROP_PROXY_ADDR=10.231.92.1"
  echo "REFUSE_NETNS=ostiva-rt-refuse"
  echo "REFUSE_PROXY_ADDR=10.231.93.1"
}

link_down() {
  local name=$1 host_if=$2
  ip link del "$host_if" 2>/dev/null
  ip netns del "$name" 2>/dev/null
  return 0
}

link_up() {
  local name=$1 host_if=$2 client_if=$3 net=$4
  link_down "$name" "$host_if"
  ip netns add "$name" &&
    ip link add "$host_if" type veth peer name "$client_if" netns "$name" &&
    ip addr add "$net.1/30" dev "$host_if" &&
    ip link set "$host_if" up &&
    ip -n "$name" addr add "$net.2/30" dev "$client_if" &&
    ip -n "$name" link set "$client_if" up &&
    ip -n "$name" link set lo up
}

stop_all() {
  stop_process "$(cat "$dir/squid.pid" 2>/dev/null)"
  rm -f "$dir/squid.pid"
  for entry in "${links[@]}"; do
    # shellcheck disable=SC2086
    set -- $entry
    link_down "$1" "$2"
  done
}

start_all() {
  [ "$(id -u)" -eq 0 ] || cannot "must run as root (namespaces, squid)"
  for tool in ip nft squid ss; do
    command -v "$tool" >/dev/null || cannot "$tool is not installed"
  done
  stop_all
  mkdir -p "$dir/squid"
  chown proxy "$dir/squid"
  for entry in "${links[@]}"; do
    # shellcheck disable=SC2086
    set -- $entry
    link_up "$@" || cannot "cannot make namespace $1"
  done
  ip netns exec ostiva-rt-drop nft -f - <<'EOF' || cannot "cannot add the drop rule"
table ip ostiva_rt {
  chain out {
    type filter hook output priority 0; policy accept;
    ip daddr 127.0.0.0/8 drop
  }
}
EOF
  cat >"$dir/squid.conf" <<EOF
http_port 10.231.92.1:$SQUID_PORT
http_port 10.231.93.1:$SQUID_PORT
pid_filename $dir/squid/squid.pid
cache_log $dir/squid/cache.log
access_log $dir/squid/access.log
coredump_dir $dir/squid
cache_effective_user proxy
cache deny all
cache_mem 4 MB
netdb_filename none
pinger_enable off
logfile_rotate 0
shutdown_lifetime 0 seconds
acl clients src 10.231.92.0/30 10.231.93.0/30
http_access deny !clients
http_access allow all
EOF
  squid -N -n ostivart -f "$dir/squid.conf" >>"$dir/squid.out" 2>&1 </dev/null &
  echo $! >"$dir/squid.pid"
  for _ in $(seq 100); do
    if ss -Hltn "sport = :$SQUID_PORT" | grep -qF "10.231.93.1:$SQUID_PORT "; then
      print_env >"$dir/env"
      return 0
    fi
    sleep 0.1
  done
  tail -n 5 "$dir/squid.out" >&2
  stop_all
  cannot "squid did not start; see $dir/squid.out"
}

case "${1:-}" in
  start) start_all ;;
  stop) stop_all ;;
  env) print_env ;;
  *)
    echo "usage: $0 start | stop | env" >&2
    exit 2
    ;;
esac
