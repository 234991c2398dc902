#!/usr/bin/env bash
# usage: own_display.sh <command> [arguments...]
# Runs a command on a virtual display (Xvfb) of its own, which ends with the command. Window
# tests run through it, so that tests running side by side never share a display: on a
# shared one a window of another test can take the focus (a movie pauses without it) or
# receive the key presses a test sends. The server picks a free display number itself
# (-displayfd), so servers starting at the same moment cannot race for one number, and
# only clients holding its random cookie may connect. Keys do not repeat on it (-r): tests
# hold keys through the X server across game steps, and on a loaded machine a key held that
# long in wall time would reach the X server's repeat delay and be typed twice. It does not
# reset when its last client leaves (-noreset): test cases open and close their connection
# one after another, and one connecting while the server resets is refused (on a loaded
# machine a GPU test then found "no available video device" and skipped).
set -euo pipefail

xvfb=${VELMORA_XVFB:-Xvfb}
dir=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server reads every cookie of its file, whatever display the entry names; clients look
# theirs up by display number, so their entry is written once the number is known.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$dir/server" "$dir/client"
xauth -q -f "$dir/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$dir/ready"
"$xvfb" -displayfd 3 -auth "$dir/server" -screen 0 1280x1024x24 -nolisten tcp -r -noreset 3>"$dir/ready" \
  >"$dir/xvfb.log" 2>&1 </dev/null &
server=$!
# The number arrives once the server accepts connections; end of file means it failed.
number=""
read -r -t 60 number <"$dir/ready" || true
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
  echo "own_display: the virtual display did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$dir/client" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
# SDL would prefer a Wayland desktop the command was started from to the display made here.
unset WAYLAND_DISPLAY
status=0
# VELMORA_VIRTUAL_DISPLAY names the display as one of the command's own (the tests check its
# settings then).
DISPLAY=":$number" XAUTHORITY="$dir/client" VELMORA_VIRTUAL_DISPLAY=":$number" "$@" || status=$?
exit "$status"
