#!/bin/bash
# Runs a test program inside a D-Bus session and a GNOME keyring of its own:
#   keyring-session.sh PROGRAM [ARGUMENTS...]
# The session bus, the keyring daemon, HOME and the XDG folders are private
# to this run and gone at its end (the daemon leaves with its bus). The
# login keyring is made and unlocked with the password in
# OSTIVA_TEST_KEYRING_PASSWORD, and OSTIVA_TEST_KEYRING=1 tells the program
# that the keyring runs. Without dbus-run-session or gnome-keyring-daemon
# the program runs without them and skips (or, under CI, fails) its keyring
# tests itself. Listing the tests needs no keyring.
set -u

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  unset OSTIVA_TEST_KEYRING
  exec "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ostiva-keyring-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
  XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config" \
  XDG_CACHE_HOME="$scratch/home/.cache"
export OSTIVA_TEST_KEYRING_PASSWORD="keyring-test-password" OSTIVA_TEST_KEYRING=1
# No display: a keyring prompt must fail at once, not wait for a click.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

dbus-run-session -- bash -c '
  printf %s "$OSTIVA_TEST_KEYRING_PASSWORD" |
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null || exit 1
  exec "$@"' keyring-session "$@"
