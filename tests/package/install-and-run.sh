#!/usr/bin/env bash
# The packages as a user meets them: packs them (CPack, the same rules and
# dpkg-shlibdeps as scripts/package.sh) from the build tree given as the
# first argument, or builds them with scripts/package.sh without one;
# installs them with dpkg -i, and runs the installed console from the home
# folder of a fresh user on a virtual display against the installed server:
# it signs in by itself from the site defaults in /etc/ostiva/info.dat and a
# password the user's keyring holds, gets a code, and the code's Ready starts
# the viewer with -optionsfile= naming the user's own info.dat. Then removes
# the packages and checks that none of their files is left.
#
# Needs root (dpkg, a user of its own); skipped (77) otherwise, failed under
# CI. Ports 39281-39283; everything it starts it stops, the user and
# /etc/ostiva included.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/processes.sh 2>/dev/null || true

skip() {
  if [ "${CI:-}" = true ] || [ "${CI:-}" = 1 ]; then
    echo "install-and-run: $* (CI=true: this must run)" >&2
    exit 1
  fi
  echo "install-and-run: skipped: $*"
  exit 77
}
fail() {
  echo "install-and-run: FAILED: $*" >&2
  exit 1
}
[ "$(id -u)" = 0 ] || skip "not root"
for tool in dpkg useradd runuser xvfb-run dbus-run-session gnome-keyring-daemon secret-tool; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
if dpkg-query -W -f='${Status}' ostiva-manager 2>/dev/null | grep -q 'ok installed' ||
  dpkg-query -W -f='${Status}' ostiva-server 2>/dev/null | grep -q 'ok installed'; then
  skip "the packages are installed already: this test does not replace them"
fi
[ -e /etc/ostiva ] && skip "/etc/ostiva exists: this test does not replace it"

build=""
if [ $# -gt 0 ]; then build=$(cd "$1" && pwd) || fail "no build tree $1"; fi
port=39281
control=39282
http=39283
user="ostivapkg$$"
scratch=$(mktemp -d /tmp/ostiva-install-XXXXXX)
home="$scratch/home"
server_pid=""
console_pid=""
installed=0

cleanup() {
  set +e
  [ -n "$console_pid" ] && kill -TERM -- "-$console_pid" 2>/dev/null
  if [ -f "$home/.local/share/ostiva/viewer-log.jsonl" ]; then
    for pid in $(grep -o '"pid":[0-9]*' "$home/.local/share/ostiva/viewer-log.jsonl" | cut -d: -f2); do
      kill -TERM "$pid" 2>/dev/null
    done
  fi
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  if [ "$installed" = 1 ]; then dpkg --purge ostiva-manager ostiva-server >/dev/null 2>&1; fi
  id "$user" >/dev/null 2>&1 && userdel "$user" 2>/dev/null
  rm -rf /etc/ostiva "$scratch"
}
trap cleanup EXIT

start=$SECONDS
if [ -n "$build" ]; then
  # The programs this build made: packing them takes seconds, where a build
  # of its own would take most of the test's time.
  echo "== packing $build"
  mkdir -p "$scratch/debs"
  (cd "$scratch/debs" && cpack --config "$build/CPackConfig.cmake" -G DEB) \
    >"$scratch/package.log" 2>&1 || { tail -40 "$scratch/package.log"; fail "cpack"; }
  debs=("$scratch"/debs/*.deb)
else
  echo "== building the packages"
  JOBS="${JOBS:-2}" bash scripts/package.sh >"$scratch/package.log" 2>&1 ||
    { tail -40 "$scratch/package.log"; fail "make package"; }
  debs=(build-package/*.deb)
fi
echo "   ${#debs[@]} packages, $((SECONDS - start)) s"

echo "== installing"
dpkg -i "${debs[@]}" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
installed=1
# Every file the packages put down, to look for after their removal.
dpkg -L ostiva-manager ostiva-server | sort -u >"$scratch/files"
for program in /usr/bin/ostiva-manager /usr/bin/ostiva-cli /usr/bin/ostiva-server \
  /usr/lib/ostiva/ostiviewer; do
  [ -x "$program" ] || fail "$program is not installed"
done

echo "== the installed server, with an account"
db="$scratch/server.db"
printf 'secret-a\n' | /usr/bin/ostiva-server account add --db "$db" --id alice \
  --password-file - --company "Acme Support" >/dev/null || fail "account add"
/usr/bin/ostiva-server --port "$port" --control-port "$control" --http-port "$http" \
  --db "$db" --login-pace 0 >"$scratch/server.log" 2>&1 &
server_pid=$!

control_line() {  # one control command, its one-line answer on stdout
  local answer
  exec 3<>"/dev/tcp/127.0.0.1/$control" || return 1
  printf '%s\n' "$1" >&3
  IFS= read -r -t 5 answer <&3
  exec 3<&- 3>&-
  printf '%s\n' "$answer"
}
for _ in $(seq 50); do control_line "codes" >/dev/null 2>&1 && break; sleep 0.1; done
control_line "codes" | grep -q '^OK' || { cat "$scratch/server.log"; fail "the server does not answer"; }

echo "== site defaults and a fresh user"
mkdir -p /etc/ostiva
printf '[server]\nsvr_addr=127.0.0.1\nsvr_port=%s\n[helper]\nid=alice\nsavepw=1\nautologin=1\n' \
  "$port" >/etc/ostiva/info.dat
useradd --home-dir "$home" --create-home --shell /bin/bash "$user" || fail "useradd"
chmod 755 "$scratch"

# Everything of the user runs in its own D-Bus session with its own keyring:
# the helper password goes into the keyring first, then the menu's console
# starts from the home folder on a virtual display.
cat >"$scratch/session.sh" <<'SESSION'
set -u
cd "$HOME"
printf %s keyring-test-password |
  gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null || exit 1
printf %s secret-a | secret-tool store --label="Ostiva Manager helper password for alice" \
  xdg:schema org.ostiva.Password kind helper account alice || exit 1
exec xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/ostiva-manager
SESSION
runtime="$scratch/run"
mkdir -p "$runtime" && chown "$user" "$runtime" && chmod 700 "$runtime"
echo "== the console, as $user"
setsid runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin \
  XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8 OSTIVA_WEB_HOST="127.0.0.1:$http" \
  QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
  dbus-run-session -- bash "$scratch/session.sh" >"$scratch/console.log" 2>&1 &
console_pid=$!

# Signed in by itself: the window asks for its first code at once.
code=""
for _ in $(seq 300); do
  code=$(control_line "codes alice" | grep -o '"code":[0-9]*' | head -1 | cut -d: -f2)
  [ -n "$code" ] && break
  kill -0 "$console_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$code" ] || { cat "$scratch/console.log"; fail "the console did not sign in and ask for a code"; }
echo "   signed in, code $code"
control_line "status $code 1" | grep -q '^OK' || fail "status $code 1"

folder="$home/.local/share/ostiva"
log="$folder/viewer-log.jsonl"
for _ in $(seq 100); do [ -s "$log" ] && break; sleep 0.1; done
[ -s "$log" ] || { cat "$scratch/console.log"; fail "no viewer started for Ready"; }
grep -q "\"optionsfile\":\"$folder/info.dat\"" "$log" || { cat "$log"; fail "the viewer's -optionsfile="; }
grep -q '"argv":\["/usr/lib/ostiva/ostiviewer"' "$log" || { cat "$log"; fail "the viewer beside the program"; }
[ "$(stat -c %a "$folder")" = 700 ] || fail "$folder is not 0700"
grep -q "svr_port=$port" "$folder/info.dat" || fail "the site defaults were not copied"
grep -q "secret-a" "$folder/info.dat" && fail "the password is in info.dat"
for work in imgs capture record chat; do [ -d "$folder/$work" ] || fail "no $folder/$work"; done
echo "   the viewer runs with -optionsfile=$folder/info.dat"

echo "== removing the packages"
kill -TERM -- "-$console_pid" 2>/dev/null
wait "$console_pid" 2>/dev/null
console_pid=""
for pid in $(grep -o '"pid":[0-9]*' "$log" | cut -d: -f2); do kill -TERM "$pid" 2>/dev/null; done
kill -TERM "$server_pid" && wait "$server_pid" 2>/dev/null
server_pid=""
dpkg --purge ostiva-manager ostiva-server >"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log"; fail "dpkg --purge"; }
installed=0
left=()
while IFS= read -r path; do
  [ -z "$path" ] && continue
  # Folders the packages share with others (/usr, /usr/bin, ...) stay.
  if [ -e "$path" ] && [ ! -d "$path" ]; then left+=("$path"); fi
  if [ -d "$path" ] && [[ "$path" == *ostiva* ]]; then left+=("$path"); fi
done <"$scratch/files"
for path in /var/lib/ostiva-server /usr/lib/ostiva; do [ -e "$path" ] && left+=("$path"); done
id ostiva-server >/dev/null 2>&1 && left+=("the system user ostiva-server")
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "== passed: nothing of the packages is left outside $home"
