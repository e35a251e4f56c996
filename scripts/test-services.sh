#!/usr/bin/env bash
# Starts or stops the proxies that the proxy tests and the proxy benchmark
# talk to: four squid instances (no authentication, Basic, Digest, NTLM),
# dante for SOCKS4/4a/5 and microsocks for SOCKS5 with username/password.
# Ports, credentials and the client network namespace are in
# test-services.conf beside this script.
#
# Every peer listens on 127.0.0.1 and, when the namespace can be made, on the
# root side of the namespace's veth link, so a client inside the namespace
# reaches the proxies and nothing else. Configurations, logs and pid files go
# to SERVICES_DIR (OSTIVA_TEST_SERVICES_DIR overrides it).
#
# Usage: test-services.sh start [--record FILE] | stop [--only FILE] | status
# (start and stop as root)
# "start" is idempotent: a peer that already runs with the same
# configuration is left alone; "stop" ends only what this script started.
# With --record, start writes to FILE what this run started (one peer a
# line, "netns" for the namespace); stop --only FILE then ends just those, so
# peers that ran before (another run's, a developer's) keep running. That is
# how the tests' CTest fixture starts and stops them. A start with --record
# that cannot start every peer exits 77 (the fixture's "skipped"), so the
# tests that need a missing peer skip on their own; under CI (CI=true) the
# peers are part of the test command and a missing one exits 1.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=test-services.conf
source "$here/test-services.conf"
# shellcheck source=lib/processes.sh
source "$here/lib/processes.sh"
# shellcheck source=lib/peers.sh
source "$here/lib/peers.sh"
dir=${OSTIVA_TEST_SERVICES_DIR:-$SERVICES_DIR}
record=

say() { echo "test-services: $*"; }

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    say "must run as root (the proxies drop their privileges themselves)" >&2
    exit "$(start_failure)"
  fi
}

# ---- the client namespace ----

netns_ready() {
  ip netns list 2>/dev/null | grep -qw "$NETNS" &&
    ip -n "$NETNS" -4 addr show dev "$NETNS_CLIENT_IF" 2>/dev/null | grep -q "$NETNS_CLIENT_ADDR" &&
    ip -4 addr show dev "$NETNS_HOST_IF" 2>/dev/null | grep -q "$NETNS_HOST_ADDR"
}

netns_down() {
  ip link del "$NETNS_HOST_IF" 2>/dev/null
  ip netns del "$NETNS" 2>/dev/null
  return 0
}

netns_up() {
  netns_ready && return 0
  netns_down
  note_started netns
  ip netns add "$NETNS" &&
    ip link add "$NETNS_HOST_IF" type veth peer name "$NETNS_CLIENT_IF" netns "$NETNS" &&
    ip addr add "$NETNS_HOST_ADDR/$NETNS_PREFIX" dev "$NETNS_HOST_IF" &&
    ip link set "$NETNS_HOST_IF" up &&
    ip -n "$NETNS" addr add "$NETNS_CLIENT_ADDR/$NETNS_PREFIX" dev "$NETNS_CLIENT_IF" &&
    ip -n "$NETNS" link set "$NETNS_CLIENT_IF" up &&
    ip -n "$NETNS" link set lo up && return 0
  netns_down
  return 1
}

# ---- the peers ----

# The squids of this script run as the services "ostiva<name>".
start_test_squid() {
  start_squid "$1" "$2" "$3" "ostiva$1"
}

start_all() {
  need_root
  mkdir -p "$dir"
  chmod 755 "$dir"
  link=""
  if netns_up; then
    link=$NETNS_HOST_ADDR
  else
    say "no network namespace here; the login tests through the proxies will be skipped" >&2
  fi

  # Password files the helpers read as the proxy user.
  htpasswd -b -c "$dir/basic.passwd" "$PROXY_USER" "$PROXY_PASSWORD" >/dev/null 2>&1
  echo "$PROXY_USER:$PROXY_PASSWORD" >"$dir/digest.passwd"
  chown proxy "$dir/basic.passwd" "$dir/digest.passwd"
  chmod 600 "$dir/basic.passwd" "$dir/digest.passwd"

  local ok=0
  start_test_squid open "$SQUID_OPEN_PORT" "http_access allow all" || ok=1
  start_test_squid basic "$SQUID_BASIC_PORT" "auth_param basic program /usr/lib/squid/basic_ncsa_auth $dir/basic.passwd
auth_param basic children 2
auth_param basic realm $PROXY_REALM
acl authed proxy_auth REQUIRED
http_access allow authed
http_access deny all" || ok=1
  start_test_squid digest "$SQUID_DIGEST_PORT" "auth_param digest program /usr/lib/squid/digest_file_auth $dir/digest.passwd
auth_param digest children 2
auth_param digest realm $PROXY_REALM
acl authed proxy_auth REQUIRED
http_access allow authed
http_access deny all" || ok=1
  # ntlm_fake_auth takes any password, so only the user name can be wrong.
  # It reads the OEM user name of curl's Type 3 (the benchmark's peer) with
  # the first letter of curl's workstation name appended: both forms pass.
  start_test_squid ntlm "$SQUID_NTLM_PORT" "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth -S
auth_param ntlm children 2
acl admitted proxy_auth_regex ^${NTLM_USER}w?\$
http_access allow admitted
http_access deny all" || ok=1

  {
    echo "logoutput: $dir/danted.log"
    echo "internal: 127.0.0.1 port = $DANTE_PORT"
    [ -n "$link" ] && echo "internal: $link port = $DANTE_PORT"
    cat <<EOF
external: 127.0.0.1
clientmethod: none
socksmethod: none
user.privileged: root
user.unprivileged: nobody
client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }
client pass { from: $NETNS_HOST_ADDR/$NETNS_PREFIX to: 0.0.0.0/0 }
socks pass { from: 0.0.0.0/0 to: 0.0.0.0/0 command: connect }
EOF
  } | run_peer danted "127.0.0.1:$DANTE_PORT" danted -f "{conf}" -p "$dir/danted.daemon.pid" -N 1 || ok=1

  # microsocks listens on one address per process.
  echo "127.0.0.1 $MICROSOCKS_PORT $PROXY_USER" |
    run_peer microsocks "127.0.0.1:$MICROSOCKS_PORT" microsocks -i 127.0.0.1 -p "$MICROSOCKS_PORT" \
      -u "$PROXY_USER" -P "$PROXY_PASSWORD" || ok=1
  if [ -n "$link" ]; then
    echo "$link $MICROSOCKS_PORT $PROXY_USER" |
      run_peer microsocks-link "$link:$MICROSOCKS_PORT" microsocks -i "$link" -p "$MICROSOCKS_PORT" \
        -u "$PROXY_USER" -P "$PROXY_PASSWORD" || ok=1
  else
    stop_one microsocks-link
  fi

  if [ -n "$record" ]; then
    # A record left by a run that never stopped keeps its lines: those
    # peers are still this fixture's.
    cat "$record" "$record.new" 2>/dev/null | sort -u >"$record.all"
    rm -f "$record.new"
    mv "$record.all" "$record"
  fi
  if [ $ok -ne 0 ]; then
    return "$(start_failure)"
  fi
  say "running (files in $dir)"
}

stop_all() {
  need_root
  local names=(squid-open squid-basic squid-digest squid-ntlm danted microsocks microsocks-link netns)
  if [ -n "$record" ]; then
    # Only what that start began; nothing when it began nothing.
    names=()
    [ -f "$record" ] && mapfile -t names <"$record"
    rm -f "$record"
  fi
  # All at once: each may take its few seconds to shut down.
  local netns=0
  for name in "${names[@]}"; do
    case "$name" in
      netns) netns=1 ;;
      squid-* | danted | microsocks | microsocks-link) stop_one "$name" & ;;
    esac
  done
  wait
  [ $netns -eq 0 ] || netns_down
  say "stopped${record:+ what $(basename "$record") listed (${#names[@]})}"
}

status_all() {
  for name in squid-open squid-basic squid-digest squid-ntlm danted microsocks microsocks-link; do
    if alive "$name"; then echo "$name: running (pid $(pid_of "$name"))"; else echo "$name: stopped"; fi
  done
  if netns_ready; then echo "namespace $NETNS: ready"; else echo "namespace $NETNS: absent"; fi
}

command=${1:-}
shift || true
case "$command:${1:-}" in
  start:--record | stop:--only) record=${2:?$1 needs a file}; shift 2 ;;
esac
[ $# -eq 0 ] || command=usage
case "$command" in
  start) start_all ;;
  stop) stop_all ;;
  status) status_all ;;
  *)
    echo "usage: $0 start [--record FILE] | stop [--only FILE] | status" >&2
    exit 2
    ;;
esac
