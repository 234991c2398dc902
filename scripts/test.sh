#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the unit and integration
# tests with AddressSanitizer and UndefinedBehaviorSanitizer (GPU checks on a virtual
# display), then each fuzz target for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"

build=${VELMORA_BUILD_DIR:-$root/build}
jobs=$(nproc)
deps=${VELMORA_DEPS:-/var/cache/velmora/deps}

cmake -S "$root" -B "$build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DVELMORA_SANITIZE=ON -DVELMORA_DEPS="$deps" >/dev/null
cmake --build "$build/asan" -j"$jobs"

# Mesa's software Vulkan driver and its X11 display keep allocations alive until exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest_cmd=(ctest --test-dir "$build/asan" -j"$jobs" --output-on-failure --no-tests=error --timeout 600)
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${ctest_cmd[@]}"
else
  "${ctest_cmd[@]}"
fi

# The bit-exact arithmetic again in an optimised build, where the compiler has the most
# freedom to change it.
cmake -S "$root" -B "$build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_DEPS="$deps" >/dev/null
cmake --build "$build/release" -j"$jobs" --target velmora_core_tests velmora_formats_tests
"$build/release/tests/core/velmora_core_tests" --gtest_brief=1
"$build/release/tests/formats/velmora_formats_tests" --gtest_brief=1

# Fuzzing: every target for a bounded time, all of them together within about four minutes
# whatever the number of cores.
targets=$(find "$root/fuzz" -maxdepth 1 -name '*_fuzz.cpp' | wc -l)
fuzz_seconds=${VELMORA_FUZZ_SECONDS:-$(( targets > 0 ? 200 * jobs / targets : 10 ))}
if [ "$fuzz_seconds" -gt 30 ]; then fuzz_seconds=30; fi
if [ "$fuzz_seconds" -lt 3 ]; then fuzz_seconds=3; fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build "$build/fuzz" -j"$jobs"
(cd "$build/fuzz" && ctest -j"$jobs" --output-on-failure --no-tests=error -L fuzz)
