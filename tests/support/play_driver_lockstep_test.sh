#!/usr/bin/env bash
# The play driver counts a script's seconds in the program's turns: a program in lockstep
# (one step for each line of its input, a marker line after each) is granted exactly as many
# turns as a wait's bound in game steps, never more, however fast it answers.
# usage: play_driver_lockstep_test.sh <velmora_play_driver>   (on an X display with XTest)
set -euo pipefail
driver=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program: a log line and the turn's marker for each line of its input; it ends with
# its input, or when asked to.
cat >"$work/program" <<'PROGRAM'
#!/bin/sh
n=0
trap 'exit 0' TERM
echo "started"
while read -r grant; do
  n=$((n + 1))
  echo "Game view: frame $n: tick"
  echo "Lockstep: turn $n, frame $n"
done
PROGRAM
chmod +x "$work/program"
status=0
play() { # name, then the script's lines
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.play"
  timeout 60 "$driver" --program "$work/program" --script "$work/$name.play" --logs "$work/$name" \
    >"$work/$name.txt" 2>&1
}
# Two seconds are 60 steps: the 60th step's line is found within the bound, and the pause
# of a second plays 30 more, the last of them found by a wait of one step.
if ! play enough 'start' 'wait 2 "frame 60:"' 'sleep 1000' 'wait 0.001 "frame 90:"' 'stop 1'; then
  cat "$work/enough.txt"
  echo "FAIL: a wait of 2 s did not reach step 60, or a pause of 1 s step 90"
  status=1
fi
grep -q 'run 1 ended after 9[01] turn(s)' "$work/enough.txt" ||
  { cat "$work/enough.txt"; echo "FAIL: the program was not granted 90 turns, and one to end"; status=1; }
# The 61st step is past the bound.
if play beyond 'start' 'wait 2 "frame 61:"' 'stop 1'; then
  cat "$work/beyond.txt"
  echo "FAIL: a wait of 2 s granted more than 60 turns"
  status=1
fi
grep -q 'no log line containing "frame 61:" within 60 steps' "$work/beyond.txt" ||
  { cat "$work/beyond.txt"; echo "FAIL: the wait's failure did not name its bound in steps"; status=1; }
if [ "$status" -eq 0 ]; then echo "PASS"; fi
exit "$status"
