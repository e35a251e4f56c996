#!/usr/bin/env bash
# Starts or stops the authentication peers of the Negotiate and NTLMv2 tests
# and benchmarks: an MIT Kerberos KDC for a test realm made at start, squid
# with Negotiate (Kerberos) through negotiate_kerberos_auth and a keytab for
# HTTP/localhost, the same squid offering Basic after Negotiate, and squid
# with an NTLMv2-only authenticator that sends target information. Ports,
# realm and credentials are in test-services.conf's last block.
#
# Like the other peers they listen on 127.0.0.1 and, when the client network
# namespace of test-services.sh is up, on the root side of its link too, so
# a console inside the namespace reaches them (the KDC as well); the keytab
# then also holds HTTP/<link address>.
#
# Everything lives in AUTH_SERVICES_DIR (OSTIVA_AUTH_SERVICES_DIR overrides
# it): the KDC's database, its kdc.conf and a krb5.conf that the KDC, the
# helpers and the tests read through KRB5_CONFIG and KRB5_KDC_PROFILE. No
# file under /etc is read or written. It writes "env.sh" there with the
# variables a client needs (KRB5_CONFIG).
#
# Usage: auth-services.sh start [--record FILE] | stop [--only FILE] | status
# (as root). As with test-services.sh, a start with --record notes what it
# started and stop --only ends just that; a start that cannot start every
# peer exits 77 with --record (1 under CI=true).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=test-services.conf
source "$here/test-services.conf"
# shellcheck source=lib/processes.sh
source "$here/lib/processes.sh"
# shellcheck source=lib/peers.sh
source "$here/lib/peers.sh"
dir=${OSTIVA_AUTH_SERVICES_DIR:-$AUTH_SERVICES_DIR}
record=
peers=(krb5kdc squid-negotiate squid-negotiate-basic squid-ntlmv2)

say() { echo "auth-services: $*"; }

# Every peer reads the realm's files, never the machine's.
peer_env=(env KRB5_CONFIG="$dir/krb5.conf" KRB5_KDC_PROFILE="$dir/kdc.conf" KRB5RCACHETYPE=none
  KRB5_KTNAME="$dir/http.keytab")

# The root side of the client namespace's link, or empty without it.
link_address() {
  ip -4 addr show dev "$NETNS_HOST_IF" 2>/dev/null | grep -q "inet $NETNS_HOST_ADDR/" &&
    echo "$NETNS_HOST_ADDR"
}

# ---- Kerberos ----

write_kerberos_files() {
  local link_kdc="" link_realm=""
  if [ -n "$link" ]; then
    link_kdc="kdc = $link:$KDC_PORT"
    link_realm="$link = $KRB5_REALM"
  fi
  cat >"$dir/krb5.conf" <<CONF
[libdefaults]
  default_realm = $KRB5_REALM
  dns_lookup_kdc = false
  dns_lookup_realm = false
  dns_canonicalize_hostname = false
  rdns = false
  udp_preference_limit = 1
  default_ccache_name = FILE:$dir/no-default-ccache
[realms]
  $KRB5_REALM = {
    $link_kdc
    kdc = 127.0.0.1:$KDC_PORT
  }
[domain_realm]
  localhost = $KRB5_REALM
  127.0.0.1 = $KRB5_REALM
  $link_realm
CONF
  cat >"$dir/kdc.conf" <<CONF
[kdcdefaults]
  kdc_listen = 127.0.0.1:$KDC_PORT${link:+, $link:$KDC_PORT}
  kdc_tcp_listen = 127.0.0.1:$KDC_PORT${link:+, $link:$KDC_PORT}
[realms]
  $KRB5_REALM = {
    database_name = $dir/kdb/principal
    key_stash_file = $dir/kdb/stash
    acl_file = $dir/kdb/kadm5.acl
    max_life = 10h
    supported_enctypes = aes256-cts-hmac-sha1-96:normal aes128-cts-hmac-sha1-96:normal
  }
[logging]
  kdc = FILE:$dir/krb5kdc.log
CONF
  cat >"$dir/env.sh" <<CONF
export KRB5_CONFIG=$dir/krb5.conf
CONF
}

# A fresh realm: the database, the user, the proxy's service principal and
# its keytab (readable by squid's helpers, which run as "proxy").
make_realm() {
  rm -rf "$dir/kdb" "$dir/http.keytab"
  mkdir -p "$dir/kdb"
  : >"$dir/kdb/kadm5.acl"
  export KRB5_CONFIG="$dir/krb5.conf" KRB5_KDC_PROFILE="$dir/kdc.conf"
  kdb5_util create -s -r "$KRB5_REALM" -P "master-$RANDOM$RANDOM" >"$dir/kdb5_util.out" 2>&1 &&
    kadmin.local -r "$KRB5_REALM" -q "addprinc -pw $KERBEROS_PASSWORD $KERBEROS_USER" \
      >"$dir/kadmin.out" 2>&1 &&
    kadmin.local -r "$KRB5_REALM" -q "addprinc -randkey HTTP/$KERBEROS_PROXY_HOST" \
      >>"$dir/kadmin.out" 2>&1 &&
    kadmin.local -r "$KRB5_REALM" -q "ktadd -k $dir/http.keytab HTTP/$KERBEROS_PROXY_HOST" \
      >>"$dir/kadmin.out" 2>&1 &&
    if [ -n "$link" ]; then
      kadmin.local -r "$KRB5_REALM" -q "addprinc -randkey HTTP/$link" >>"$dir/kadmin.out" 2>&1 &&
        kadmin.local -r "$KRB5_REALM" -q "ktadd -k $dir/http.keytab HTTP/$link" \
          >>"$dir/kadmin.out" 2>&1
    fi || {
    say "the test realm could not be made; see $dir/kdb5_util.out and $dir/kadmin.out" >&2
    return 1
  }
  chown proxy "$dir/http.keytab"
  chmod 600 "$dir/http.keytab"
}

start_kdc() {
  write_kerberos_files
  # A running KDC with the same set-up keeps its realm; otherwise the realm
  # is made afresh before it starts.
  local fresh="$KRB5_REALM $KDC_PORT $link"
  if alive krb5kdc && [ "$(cat "$dir/krb5kdc.conf" 2>/dev/null)" = "$fresh" ]; then
    return 0
  fi
  stop_one krb5kdc
  make_realm || return 1
  echo "$fresh" |
    run_peer krb5kdc "127.0.0.1:$KDC_PORT" krb5kdc -n -P "$dir/krb5kdc.daemon.pid" -r "$KRB5_REALM"
}

# ---- squid ----

# The squids of this script run as the services "ostivaauth<name>".
start_auth_squid() {
  start_squid "$1" "$2" "$3" "ostivaauth${1//[^a-z0-9]/}"
}

negotiate_auth() {
  # Any key of the keytab: the principal the client asks for decides. The
  # helper loads the keytab when it starts, so a new realm (a new keytab,
  # named by its checksum here) restarts squid.
  echo "# keytab $(md5sum <"$dir/http.keytab" | cut -c1-32)
auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth -s GSS_C_NO_NAME -k $dir/http.keytab
auth_param negotiate children 2
auth_param negotiate keep_alive on"
}

start_all() {
  if [ "$(id -u)" -ne 0 ]; then
    say "must run as root (squid drops its privileges itself)" >&2
    exit "$(start_failure)"
  fi
  mkdir -p "$dir"
  chmod 755 "$dir"
  link=$(link_address)
  local ok=0
  start_kdc || ok=1

  start_auth_squid negotiate "$SQUID_NEGOTIATE_PORT" "$(negotiate_auth)
acl authed proxy_auth REQUIRED
http_access allow authed
http_access deny all" || ok=1

  htpasswd -b -c "$dir/basic.passwd" "$KERBEROS_USER" "$KERBEROS_PASSWORD" >/dev/null 2>&1
  chown proxy "$dir/basic.passwd"
  chmod 600 "$dir/basic.passwd"
  # Basic is offered first, so choosing Negotiate is the console's doing.
  start_auth_squid negotiate-basic "$SQUID_NEGOTIATE_BASIC_PORT" "auth_param basic program /usr/lib/squid/basic_ncsa_auth $dir/basic.passwd
auth_param basic children 2
auth_param basic realm $KRB5_REALM
$(negotiate_auth)
acl authed proxy_auth REQUIRED
http_access allow authed
http_access deny all" || ok=1

  # The helper and its password file where the "proxy" user can read them.
  install -m 755 "$here/lib/ntlmv2_auth_helper.py" "$dir/ntlmv2_auth_helper.py"
  echo "$NTLMV2_USER:$NTLMV2_PASSWORD" >"$dir/ntlmv2.passwd"
  chown proxy "$dir/ntlmv2.passwd"
  chmod 600 "$dir/ntlmv2.passwd"
  start_auth_squid ntlmv2 "$SQUID_NTLMV2_PORT" "auth_param ntlm program /usr/bin/python3 $dir/ntlmv2_auth_helper.py $dir/ntlmv2.passwd
auth_param ntlm children 2
acl authed proxy_auth REQUIRED
http_access allow authed
http_access deny all" || ok=1

  if [ -n "$record" ]; then
    cat "$record" "$record.new" 2>/dev/null | sort -u >"$record.all"
    rm -f "$record.new"
    mv "$record.all" "$record"
  fi
  [ $ok -eq 0 ] || return "$(start_failure)"
  say "running (files in $dir)"
}

stop_all() {
  local names=("${peers[@]}")
  if [ -n "$record" ]; then
    names=()
    [ -f "$record" ] && mapfile -t names <"$record"
    rm -f "$record"
  fi
  for name in "${names[@]}"; do
    case " ${peers[*]} " in *" $name "*) stop_one "$name" & ;; esac
  done
  wait
  say "stopped${record:+ what $(basename "$record") listed (${#names[@]})}"
}

status_all() {
  for name in "${peers[@]}"; do
    if alive "$name"; then echo "$name: running (pid $(pid_of "$name"))"; else echo "$name: stopped"; fi
  done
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
