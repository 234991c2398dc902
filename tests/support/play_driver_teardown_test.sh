#!/usr/bin/env bash
# The play driver, when a step fails, ends the program and whatever the program started: a
# program that leaves a process behind holding its output (as a fatal error's message box
# does) must not keep the driver waiting on the log for ever, nor a program that never
# plays the turn it was granted.
# usage: play_driver_teardown_test.sh <velmora_play_driver>   (on an X display with XTest)
set -euo pipefail
driver=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program: writes a line, leaves a child behind with its output, and waits.
cat >"$work/program" <<'PROGRAM'
#!/bin/sh
echo "started"
sleep 300 &
echo $! >"$(dirname "$0")/child"
exec sleep 300
PROGRAM
chmod +x "$work/program"
printf 'start\nwait 1 "never logged"\n' >"$work/script.play"
status=0
timeout 60 "$driver" --program "$work/program" --script "$work/script.play" --logs "$work/logs" --turn-limit 5 \
  >"$work/out.txt" 2>&1 || status=$?
cat "$work/out.txt"
if [ "$status" -eq 124 ]; then
  echo "FAIL: the driver was still waiting after a minute"
  exit 1
fi
if [ "$status" -ne 1 ]; then
  echo "FAIL: the driver ended with status $status, not the failed step's 1"
  exit 1
fi
grep -q 'FAILED at line 2 .*: the program did not play turn 1 within 5' "$work/out.txt" ||
  { echo "FAIL: the failed step was not reported"; exit 1; }
# Gone, or a zombie that nobody has reaped yet.
state=$(awk '{ print $3 }' "/proc/$(cat "$work/child")/stat" 2>/dev/null || true)
if [ -n "$state" ] && [ "$state" != Z ]; then
  echo "FAIL: the program's child outlived the driver"
  exit 1
fi
echo "PASS"
