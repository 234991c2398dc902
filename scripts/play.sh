#!/usr/bin/env bash
# Sets up the machine, builds the engine (optimised) and starts it. Arguments are passed
# to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
build=${VELMORA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELMORA_DEPS="${VELMORA_DEPS:-/var/cache/velmora/deps}" >/dev/null
cmake --build "$build/release" -j"$(nproc)"
exec "$build/release/app/velmora" "$@"
