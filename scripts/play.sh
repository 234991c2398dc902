#!/usr/bin/env bash
# Sets up the machine, builds the engine (optimised) and starts it. Arguments are passed
# to the program, e.g.:  bash scripts/play.sh --game-dir /path/to/Velmora
# Without --game-dir (or VELMORA_GAME_DIR) the program looks next to itself and in the
# folder remembered from the last start, and otherwise asks for the folder in a window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${VELMORA_SETUP_DONE:-}" != 1 ]; then bash "$root/scripts/setup.sh"; fi
build=${VELMORA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELMORA_DEPS="${VELMORA_DEPS:-/var/cache/velmora/deps}" >/dev/null
# Only the program: the tests and benchmarks are built by scripts/test.sh.
cmake --build "$build/release" -j"$(nproc)" --target velmora

# The sound test needs no window; everything else does.
needs_window=1
for arg in "$@"; do
  if [ "$arg" = "--play" ]; then needs_window=0; fi
done
if [ "$needs_window" -eq 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the game window cannot open." >&2
  echo "play.sh: on a machine without a screen, run it under a virtual display: xvfb-run -a bash scripts/play.sh ..." >&2
fi
exec "$build/release/app/velmora" "$@"
