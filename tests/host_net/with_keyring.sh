#!/bin/sh
# Runs a command with GNOME Keyring's secret service on the current session bus (a private
# one, started by the caller), then stops the keyring. Needs HOME, XDG_DATA_HOME and
# XDG_RUNTIME_DIR pointing at private folders.
# Usage: with_keyring.sh <gnome-keyring-daemon> <command> [args...]
daemon=$1
shift
# Unlocking a fresh keyring with a password on standard input creates it, unlocked.
echo -n pass | "$daemon" --unlock --components=secrets >/dev/null || exit 9
# The daemon takes its bus name a moment after it returns: wait for the name's owner (at
# most 5 s) and keep its process id to stop it at the end.
tries=0
until keyring=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
  awk '{print $2}') && [ -n "$keyring" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || exit 8
  sleep 0.05
done
"$@"
status=$?
kill "$keyring"
exit $status
