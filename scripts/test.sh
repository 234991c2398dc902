#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the unit and integration
# tests with AddressSanitizer and UndefinedBehaviorSanitizer (GPU checks on a virtual
# display), each fuzz target for a bounded time, and the bit-exact arithmetic again in an
# optimised GCC build. One clang build serves the tests and the fuzz targets, so the code is
# compiled once with the sanitizers; ccache keeps compiled objects between runs when present.
# Prints the time each stage took.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
jobs=$(nproc)
deps=${VELMORA_DEPS:-/var/cache/velmora/deps}

log() { printf 'test: %s\n' "$*"; }

# Stage timing: wall seconds, and CPU seconds (user + system) of everything the stage ran.
# `times` has to run in this shell, not in a subshell, to see this shell's children.
times_file=$(mktemp)
summary=()
current_stage=""
finish() {
  local status=$?
  rm -f "$times_file"
  if [ "${#summary[@]}" -gt 0 ]; then
    log "time per stage (wall seconds, CPU seconds):"
    printf '  %s\n' "${summary[@]}"
    log "total: $((SECONDS - start_seconds)) s wall"
  fi
  if [ "$status" -ne 0 ] && [ -n "$current_stage" ]; then
    log "failed in stage: $current_stage"
  fi
}
start_seconds=$SECONDS
trap finish EXIT

cpu_now() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.1f", t }' "$times_file")
}

stage() { # name command...
  local name=$1 wall0=$SECONDS cpu0 line
  shift
  current_stage=$name
  cpu_now; cpu0=$cpu
  log "stage $name"
  "$@"
  cpu_now
  line=$(awk -v n="$name" -v w=$((SECONDS - wall0)) -v a="$cpu0" -v b="$cpu" \
    'BEGIN { printf "%-14s %6d s %9.0f CPU-s", n, w, b - a }')
  summary+=("$line")
  log "stage $name done: $line"
  current_stage=""
}

# ccache, when installed, in a cache folder that later runs on this machine reuse. The
# folder is used only when it belongs to this user and nobody else can write to it, so no
# other account can plant objects in the build.
compiler_launcher=()
setup_ccache() {
  if ! command -v ccache >/dev/null 2>&1; then
    compiler_launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
    return
  fi
  if [ -z "${CCACHE_DIR:-}" ]; then
    local dir=/var/cache/velmora/ccache
    mkdir -p "$dir" 2>/dev/null || true
    if [ -d "$dir" ] && [ -O "$dir" ] && [ -z "$(find "$dir" -maxdepth 0 -perm /022)" ]; then
      export CCACHE_DIR=$dir
    fi
  fi
  # Precompiled headers and absolute paths (every clone has its own) would defeat the cache.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  compiler_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  log "ccache in ${CCACHE_DIR:-its default folder}"
}

# The fuzzing budget: every target for a bounded time (after its seeds), all of them
# together within about two and a half minutes whatever the number of cores, so that a cold
# run on two cores stays within its time. VELMORA_FUZZ_SECONDS sets a longer one.
targets=$(find "$root/fuzz" -maxdepth 1 -name '*_fuzz.cpp' | wc -l)
fuzz_seconds=${VELMORA_FUZZ_SECONDS:-$(( targets > 0 ? 120 * jobs / targets : 10 ))}
if [ "$fuzz_seconds" -gt 30 ]; then fuzz_seconds=30; fi
if [ "$fuzz_seconds" -lt 3 ]; then fuzz_seconds=3; fi

# Line tables are all the sanitizer reports need, and much cheaper to build than full
# debug information. The benchmarks are built once, in the optimised build that measures
# and runs them (replay-soak), not again with the sanitizers.
configure() {
  cmake -S "$root" -B "$build/asan" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF \
    -DVELMORA_FUZZ_SECONDS="$fuzz_seconds" -DVELMORA_DEPS="$deps" "${compiler_launcher[@]}" >/dev/null
}

# Without a display given, each command gets a virtual display of its own
# (scripts/own_display.sh, which cannot race another for a display number).
with_display() {
  if [ -z "${DISPLAY:-}" ]; then
    bash "$root/scripts/own_display.sh" "$@"
  else
    "$@"
  fi
}

# The window tests need no display from here: each of their test processes starts a virtual
# display of its own (scripts/own_display.sh, through CTest). Every test program lists each
# case it skips in the file VELMORA_SKIP_LOG names (tests/support/skip_log.cpp): a case
# skips only where something it needs cannot be had, which on this machine always can, so
# any skip but the expected ones fails the stage.
run_tests() {
  local skips="$build/asan/skips.txt" status=0
  rm -f "$skips"
  VELMORA_SKIP_LOG=$skips ctest --test-dir "$build/asan" -j"$jobs" --output-on-failure \
    --no-tests=error --timeout 600 -LE fuzz || status=1
  run_unprivileged || status=1
  check_skips "$skips" || status=1
  return "$status"
}

# The skips a run may have: as root, the cases that run again as user nobody.
expected_skip() { # line of the skip file
  local entry
  if [ "$(id -u)" -ne 0 ]; then return 1; fi
  for entry in "${unprivileged_tests[@]}"; do
    if [[ "$1" == "${entry#*:}: "* ]]; then return 0; fi
  done
  return 1
}

# Lists the skips of a skip file; fails when one of them was not expected.
check_skips() { # skip file
  local line count=0 unexpected=0
  if [ -f "$1" ]; then
    while IFS= read -r line; do
      count=$((count + 1))
      if expected_skip "$line"; then
        printf '  skipped (runs again as user nobody): %s\n' "$line"
      else
        unexpected=$((unexpected + 1))
        printf '  skipped: %s\n' "$line"
      fi
    done <"$1"
  fi
  log "$count tests skipped, $unexpected of them unexpectedly"
  [ "$unexpected" -eq 0 ]
}

# Tests of file permissions, which the superuser's rights override: as root (as CI runs)
# they skip in the run above, so they run again here as the unprivileged user nobody (65534),
# from a copy of their program that this user can read: the build folder may lie in root's
# home, which other users cannot enter.
unprivileged_tests=(game/session/velmora_game_session_tests:SaveSlots.AReadOnlyFolderLeavesTheFileByteForByte
  game/session/velmora_game_session_tests:SaveSafety.AFileThatMayNotBeReadIsNamedSo
  game/session/velmora_game_session_tests:SaveSafety.ASettingsSaveIntoAFolderThatMayNotBeWrittenSaysSo)
run_unprivileged() {
  if [ "$(id -u)" -ne 0 ]; then return 0; fi
  local entry program filter dir out status=0
  for entry in "${unprivileged_tests[@]}"; do
    program=$build/asan/tests/${entry%%:*}
    filter=${entry#*:}
    dir=$(mktemp -d)
    chmod 755 "$dir"
    cp "$program" "$dir/"
    out=$(cd / && TMPDIR=/tmp setpriv --reuid=65534 --regid=65534 --clear-groups -- \
      "$dir/${program##*/}" --gtest_filter="$filter" 2>&1) || status=1
    rm -rf "$dir"
    # A skip there would mean the rights were not dropped.
    if ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' <<<"$out" || grep -q '^\[  SKIPPED \]' <<<"$out"; then
      status=1
    fi
    if [ "$status" -ne 0 ]; then
      printf '%s\n' "$out"
      log "as user nobody: $filter did not pass"
      return 1
    fi
    log "as user nobody: $filter passed"
  done
}

# The bit-exact arithmetic again in an optimised GCC build, where the compiler has the most
# freedom to change it (GCC is what builds the program; GCC 12's vectorizer is the one known
# to break it). The play command builds its program in the same folder.
release_check() {
  cmake -S "$root" -B "$build/release" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_BUILD_TYPE=Release -DVELMORA_DEPS="$deps" "${compiler_launcher[@]}" >/dev/null
  cmake --build "$build/release" -j"$jobs" --target velmora_core_tests velmora_formats_tests
  local skips="$build/release/skips.txt"
  rm -f "$skips"
  VELMORA_SKIP_LOG=$skips "$build/release/tests/core/velmora_core_tests" --gtest_brief=1
  VELMORA_SKIP_LOG=$skips "$build/release/tests/formats/velmora_formats_tests" --gtest_brief=1
  release_replay_check
  VELMORA_SKIP_LOG=$skips determinism_check
  check_skips "$skips"
}

# A whole game played by input, once in the sanitizer build and once in the optimised
# build: the optimised run compares its per-step state digests with the sanitizer run's and
# names the first step and field that differ.
determinism_check() {
  local filter=GameDeterminism.TheSameInputGivesTheSameStateAtEveryStep:GameDeterminism.ADuelPlaysTheSameWayInEveryBuild:GameDeterminism.AnArenaFightPlaysTheSameWayInEveryBuild:GameDeterminism.TheWholeRoutePlaysTheSameWayInEveryBuild:GameDeterminism.AVehicleFlightPlaysTheSameWayInEveryBuild
  local digests="$build/release/determinism-asan.txt"
  cmake --build "$build/release" -j"$jobs" --target velmora_determinism_tests
  rm -f "$digests" "$digests.duel" "$digests.arena" "$digests.route" "$digests.vehicle"
  VELMORA_DIGEST_OUT="$digests" "$build/asan/tests/integration/velmora_integration_tests" \
    --gtest_filter="$filter" --gtest_brief=1
  VELMORA_DIGEST_REFERENCE="$digests" "$build/release/tests/integration/velmora_determinism_tests" \
    --gtest_filter="$filter" --gtest_brief=1
}

# A session recorded by the optimised program replays with every step identical. The
# replay runs 2.5 times as many turns as the recording, so it reaches the recording's end.
release_replay_check() {
  local work="$build/release-replay"
  local log="$work/data/Velmora/new-velmora/new-velmora.log"
  rm -rf "$work"
  "$build/asan/tests/support/velmora_write_synthetic_install" "$work/Velmora"
  cmake --build "$build/release" -j"$jobs" --target velmora
  local program=(env XDG_DATA_HOME="$work/data" SDL_AUDIO_DRIVER=dummy "$build/release/app/velmora"
    --game-dir "$work/Velmora")
  with_display "${program[@]}" --slot 0 --record "$work/recording" --frames 100 --hold 4 40
  with_display "${program[@]}" --replay "$work/recording" --frames 250 --strict-replay
  if ! grep -q "Replay: end of recording at frame [0-9]*, all identical" "$log"; then
    tail -n 20 "$log" >&2
    echo "release-check: the replay did not reach its recording's end identical" >&2
    return 1
  fi
}

# The program a player starts, through the play command, on the synthetic installation with
# its start-up movie (which the engine's movie reader must play to its end): it opens its
# window on the virtual display, runs 30 turns and must end with status 0. Then the clock a
# player's program runs, which the played game (in lockstep, one tick a step) never does, on
# a machine that draws at most 10 frames a second (--pace 10), where every step advances
# the game 3 ticks: from saved game 0 the player walks ahead for 60 steps, and must have
# moved.
play_check() {
  local install="$build/synthetic/Velmora" log="$build/synthetic/measured.log"
  rm -rf "$build/synthetic"
  "$build/asan/tests/support/velmora_write_synthetic_install" "$install"
  bash "$root/scripts/make_startup_movie.sh" "$install"
  "$build/asan/tests/support/velmora_check_play_output" movie "$install/FLIS/KIVRA.mpg"
  SDL_AUDIO_DRIVER=dummy VELMORA_BUILD_DIR="$build" with_display bash "$root/scripts/play.sh" --game-dir "$install" \
    --frames 30
  SDL_AUDIO_DRIVER=dummy VELMORA_BUILD_DIR="$build" with_display bash "$root/scripts/play.sh" --game-dir "$install" \
    --slot 0 --realtime --pace 10 --hold 0x4 60 --frames 150 --log-input >"$log" 2>&1 ||
    { tail -n 40 "$log"; return 1; }
  grep -E "Clock: [0-9]+ frames in .*, mean dt (2\.[5-9]|3\.)" "$log" ||
    { tail -n 40 "$log"; log "play: the measured clock did not take steps of 3 ticks"; return 1; }
  awk '/player at \(/ { sub(/.*player at \(/, ""); split($0, p, /[,)]/); if (!n++) { x = p[1]; z = p[3] }
         d = sqrt((p[1] - x) ^ 2 + (p[3] - z) ^ 2) } END { printf "play: the player walked %.0f inches\n", d; exit !(d >= 100) }' "$log" ||
    { tail -n 40 "$log"; return 1; }
}

# The recorded play: the synthetic installation, with its start-up movie, played in the
# window on the virtual display with the sound written to a file by SDL's disk audio driver.
# A scripted walk from the saved game in the hall is recorded; its replay must find every
# step identical; batch runs along the same walk, made twice, save screenshots of the
# player in the hall and at the last steps in the yard that must read back and agree; the recorded sound must not
# be silence. The parts that wait for program features run once switched on here (or by
# the environment variables of the same names).
recorded_play_replay=${VELMORA_RECORDED_PLAY_REPLAY:-1}            # --record writes, --replay compares
recorded_play_screenshots=${VELMORA_RECORDED_PLAY_SCREENSHOTS:-1}  # batch runs save screenshots
# The walk: after the saved game has loaded, each --hold replaces the player's input mask
# for a number of steps: 0x4 walks forward, 0x1 and 0x2 turn left and right (3 degrees a
# step). From the fountain (whose spray draws from the game's random generator every few
# steps) through the hall's yard door, under the arch at step 130 or so with the hall's
# camera following, and across the end of the hall's floor into the middle of the yard,
# where the player stands at the end with the yard's camera behind it.
recorded_play_walk=(--hold 0x1 10 --hold 0x4 26 --hold 0x1 40 --hold 0x4 26 --hold 0x2 20 --hold 0x4 34)
# Runs a command on the display with SDL's disk audio writing to the file $1 (SDL 2 read
# SDL_DISKAUDIOFILE, SDL 3 reads SDL_AUDIO_DISK_OUTPUT_FILE).
disk_audio() { SDL_DISKAUDIOFILE=$1 SDL_AUDIO_DISK_OUTPUT_FILE=$1 with_display "${@:2}"; }
recorded_play_check() {
  local install="$build/synthetic/Velmora" out="$build/recorded-play"
  local check="$build/asan/tests/support/velmora_check_play_output"
  rm -rf "$out"
  mkdir -p "$out"
  if [ ! -d "$install" ]; then
    "$build/asan/tests/support/velmora_write_synthetic_install" "$install"
    bash "$root/scripts/make_startup_movie.sh" "$install"
  fi
  local play=(env VELMORA_BUILD_DIR="$build" SDL_AUDIO_DRIVER=disk bash "$root/scripts/play.sh" --game-dir "$install" --slot 0)

  log "recorded walk: 600 steps"
  disk_audio "$out/walk.raw" "${play[@]}" --record "$out/walk" "${recorded_play_walk[@]}" \
    --frames 600 >"$out/walk.log" 2>&1 || { tail -n 40 "$out/walk.log"; return 1; }
  "$check" sound "$out/walk.raw"

  if [ "$recorded_play_replay" = 1 ]; then
    log "replay of the recorded walk"
    # 2.5 times the recording's turns, so that the replay reaches the recording's end.
    disk_audio "$out/replay.raw" "${play[@]}" --replay "$out/walk" --frames 1500 --strict-replay \
      >"$out/replay.log" 2>&1 || { tail -n 40 "$out/replay.log"; return 1; }
    grep -F "all identical" "$out/replay.log" || { tail -n 40 "$out/replay.log"; return 1; }
  else
    log "replay: not switched on (recorded_play_replay)"
  fi

  if [ "$recorded_play_screenshots" = 1 ]; then
    local run
    for run in a b; do
      log "batch run $run: screenshots in the hall at step 128 and in the yard at steps 298, 299 and 300"
      mkdir -p "$out/$run"
      disk_audio "$out/$run-hall.raw" "${play[@]}" "${recorded_play_walk[@]}" --run-frames 128 \
        --screenshot "$out/$run/hall.bmp" >"$out/$run-hall.log" 2>&1 ||
        { tail -n 40 "$out/$run-hall.log"; return 1; }
      disk_audio "$out/$run.raw" "${play[@]}" "${recorded_play_walk[@]}" --run-frames 300 \
        --screenshot-sequence 3 --screenshot "$out/$run/walk.bmp" >"$out/$run.log" 2>&1 ||
        { tail -n 40 "$out/$run.log"; return 1; }
    done
    local shot
    for shot in hall.bmp walk_298.bmp walk_299.bmp walk.bmp; do
      "$check" screenshots 8 "$out/a/$shot" "$out/b/$shot"
    done
  else
    log "screenshots: not switched on (recorded_play_screenshots)"
  fi
}

# What the played runs' screenshots show (tests/support/velmora_check_play_output): each
# screen's words where its element row (the index into the interface's tables) lays them out,
# glyph by glyph in the test kit's font; the shop's money before and after each deal; the
# locks' parts changed once they open. Every check runs, and any failing one fails the stage.
played_screens_check() {
  local out=$1 check="$build/asan/tests/support/velmora_check_play_output" status=0 entry shot element text
  local words=(
    # The start menu's main page; the save screen's title and buttons; the pause screen's
    # title and entries.
    "start-menu|41|NEW GAME" "start-menu|47|LOAD" "start-menu|56|OPTIONS" "start-menu|57|QUIT"
    "save|45|SAVE" "save|52|DELETE" "save|53|BACK"
    "pause|85|PAUSE" "pause|86|RESUME" "pause|87|QUIT"
    # The sneak screen's inventory: the lamp's row (the key's, selected, glows under a
    # pulsing light), the extras and the actions; then the combination asked for.
    "sneak|6|Oil lamp" "sneak|17|Scene" "sneak|18|Notes" "sneak|19|Map"
    "sneak|20|Use" "sneak|21|Combine" "sneak|22|Examine"
    "sneak-combine|6|Oil lamp" "sneak-combine|21|Combine"
    # The counter: the pawnshop's title, its mode and the money before and after the lamp's
    # sale; the lamp maker's, its stock and the money before and after the key's purchase.
    "shop-sell|124|PAWNSHOP" "shop-sell|125|SELL" "shop-sell|126|MONEY 0"
    "shop-sold|124|PAWNSHOP" "shop-sold|126|MONEY 10"
    "shop-buy|124|LAMP MAKER" "shop-buy|125|BUY" "shop-buy|126|MONEY 10" "shop-buy|116|Oil lamp"
    "shop-bought|124|LAMP MAKER" "shop-bought|126|MONEY 5"
    # The store room's multiplan on the inventory: its mode as the title, the key's row.
    "multiplan|181|DEPOSIT" "multiplan|172|Bronze key"
    # The archive terminal: the selected key's heading, the keypad's line and a key; then the
    # first log's page, its line of text.
    "terminal|145|LOG A" "terminal|144|CHOOSE A PAGE" "terminal|136|LOG A"
    "terminal-page|145|LOG A" "terminal-page|144|LOG A: THE PILLAR WAS RAISED"
    # The lift's floor display and a key of its keypad.
    "lift|196|TOP" "lift|190|0"
  )
  for entry in "${words[@]}"; do
    IFS='|' read -r shot element text <<<"$entry"
    "$check" text "$out/$shot.bmp" "$element" "$text" || status=1
  done
  # Texts that no element row places: the options screen's first, second and last pages by
  # their titles (each where the screen's list puts it, in its headings' font), and the
  # guide's greeting on the dialogue's panel across the bottom of the picture.
  "$check" text "$out/options.bmp" 45 "OPTIONS" || status=1
  "$check" text-in "$out/options.bmp" 100 115 540 155 S "Display" || status=1
  "$check" text-in "$out/options.bmp" 100 158 540 198 S "Video Enhancement" || status=1
  "$check" text-in "$out/options.bmp" 100 372 540 412 S "Interface Enhancement" || status=1
  "$check" text-in "$out/dialogue.bmp" 0 380 640 480 D "Welcome to the hall, traveller." || status=1
  # The lantern's preview: its title and its description, accent and all (the checker takes
  # the text in the game's Windows-1252).
  "$check" text "$out/preview.bmp" 14 "Examining" || status=1
  "$check" text "$out/preview.bmp" 36 $'A lamp with a bronze key inside. Tr\xe8s utile.' || status=1
  # The digit lock's first wheel (element row 157), its block from 0 to 1; the dial lock's
  # four buttons (element rows 149 to 152) lit once it opens; the board lock's four cells
  # where the pieces go (column 1 row 4, 2 1, 4 3, 5 0 of its 63-unit cells from (135, 61)),
  # the middle of each covered by its piece.
  local boxes=(
    "digit-lock|188 208 212 238|digit-lock-dialled"
    "dial-lock|136 240 184 264" "dial-lock|236 240 284 264" "dial-lock|336 240 384 264" "dial-lock|436 240 484 264"
    "board-lock|210 325 249 364" "board-lock|273 136 312 175" "board-lock|399 262 438 301" "board-lock|462 73 501 112"
  )
  for entry in "${boxes[@]}"; do
    IFS='|' read -r shot text after <<<"$entry"
    # shellcheck disable=SC2086
    "$check" changed "$out/$shot.bmp" "$out/${after:-$shot-open}.bmp" $text || status=1
  done
  return "$status"
}

# The played game: the program a player starts (the sanitizer build), on the synthetic
# installation with its start-up movie, in a window on the virtual display, played by key
# presses sent through the X server (tests/support/velmora_play_driver following the steps of
# tests/support/played_game.play, which synchronise on the program's log lines). The
# program plays in lockstep with the driver, one game step for each turn the driver grants,
# so a run takes the same steps on any machine; VELMORA_PLAY_FPS=N has it draw at most N
# frames a second, a slow machine on any machine. Run 1: a new
# game under a typed name, recorded, walked into the hall's save point and saved, the pause
# screen, the guide's dialogue, the key and the lamp combined, the digit lock, the yard
# among its passers, the arena's fight aimed by the mouse and won, the west fight against
# the boss and the flyer walked round by the mouse and Up and won from behind the boss,
# quit; a second run that
# loads the save from the start menu and finds the player where it was saved; the
# recording replayed, every step identical. The yard's part calls the vehicle, boards it,
# flies it by keys and sets it down before the arena. Beside it, tests/support/played_hall.play walks
# a new game into the hall's counter, locks, store room, terminal, lift and duel, and replays
# its own recording. The screenshots' words and locks are checked (played_screens_check), and
# what the yard's shots show (played_game_pictures). The program's logs, the recordings and
# the screenshots (named after what they show) stay in build/played-game.
played_game_check() {
  local out="$build/played-game"
  local install="$out/Velmora" status=0 pid
  rm -rf "$out"
  mkdir -p "$out"
  "$build/asan/tests/support/velmora_write_synthetic_install" "$install"
  bash "$root/scripts/make_startup_movie.sh" "$install"
  # The hall's run plays an installation of its own, so that neither run sees the other's
  # saves and settings; on displays of their own the two runs play side by side.
  cp -r "$install" "$out/hall-installation"
  local driver=("$build/asan/tests/support/velmora_play_driver" --program "$build/asan/app/velmora")
  # VELMORA_PLAY_FPS=N plays a machine that draws at most N frames a second.
  if [ -n "${VELMORA_PLAY_FPS:-}" ]; then driver+=(--pace "$VELMORA_PLAY_FPS"); fi
  if [ -n "${DISPLAY:-}" ]; then
    XDG_DATA_HOME="$out/data" SDL_AUDIO_DRIVER=dummy "${driver[@]}" \
      --script "$root/tests/support/played_game.play" --value GAME="$install" --value OUT="$out" --logs "$out/logs" || status=1
    played_hall_check "$out" "${driver[@]}" || status=1
    played_game_pictures "$out" || status=1
    played_screens_check "$out" || status=1
    return "$status"
  fi
  played_hall_check "$out" bash "$root/scripts/own_display.sh" "${driver[@]}" >"$out/hall-driver.log" 2>&1 &
  pid=$!
  XDG_DATA_HOME="$out/data" SDL_AUDIO_DRIVER=dummy bash "$root/scripts/own_display.sh" "${driver[@]}" \
    --script "$root/tests/support/played_game.play" --value GAME="$install" --value OUT="$out" --logs "$out/logs" || status=1
  wait "$pid" || { status=1; log "played-game: the hall's run failed"; }
  cat "$out/hall-driver.log"
  played_screens_check "$out" || status=1
  played_game_pictures "$out" || status=1
  return "$status"
}

# The hall's run (played_hall.play), from a fresh copy of the installation, with its own
# saves and settings.
played_hall_check() { # out, then the command that runs the play driver
  local out="$1" hall="$1/hall"
  shift
  rm -rf "$hall"
  mkdir -p "$hall"
  cp -r "$out/hall-installation" "$hall/Velmora"
  XDG_DATA_HOME="$hall/data" SDL_AUDIO_DRIVER=dummy "$@" \
    --script "$root/tests/support/played_hall.play" --value GAME="$hall/Velmora" --value OUT="$out" \
    --logs "$hall/logs"
}

# The played game's yard shots at known places: the ground under the horizon where the
# camera is back on the player after the vehicle parked (the lawn), behind the flying
# vehicle (its hull, the lane and the lawn), and the arena fight's mech screen with the
# yard's radar (its floor lines' grey and the player's marker in the radar's rectangle).
played_game_pictures() {
  local out="$1" check="$build/asan/tests/support/velmora_check_play_output" status=0
  "$check" lawn "$out/lawn.bmp" || status=1
  "$check" vehicle "$out/vehicle.bmp" || status=1
  "$check" radar "$out/arena-radar.bmp" || status=1
  return "$status"
}

# The 100,000-step recordings replayed without a window, in the optimised build: the
# scripted walk in the hall, and the tour across both areas with the crowd and the arena's
# fights. Every step's digest must equal the recorded one and the live heap must stay flat
# (each benchmark reports an error otherwise).
replay_soak_check() {
  local out="$build/replay-soak.txt" name
  cmake --build "$build/release" -j"$jobs" --target velmora_bench
  "$build/release/bench/velmora_bench" --benchmark_filter='^BM_ReplayLongRecording' >"$out" 2>&1 ||
    { cat "$out"; return 1; }
  cat "$out"
  if grep -q "ERROR OCCURRED" "$out"; then return 1; fi
  for name in BM_ReplayLongRecording/ BM_ReplayLongRecordingAcrossTheGame/; do
    grep -F "$name" "$out" | grep -Eq "divergent_steps=0( |$)" || { log "replay-soak: $name reports divergent steps"; return 1; }
  done
}

# The recorded play spends most of its time waiting on the clock of the program it plays,
# so on virtual displays of their own it runs beside the played game. On a given display
# they take turns: the played game's key presses go to whichever window has the focus.
played_checks() {
  if [ -n "${DISPLAY:-}" ]; then
    recorded_play_check
    played_game_check
    return
  fi
  local output="$build/recorded-play.log" pid status=0
  log "recorded-play runs beside played-game (its output follows when both have ended)"
  recorded_play_check >"$output" 2>&1 &
  pid=$!
  played_game_check || status=1
  wait "$pid" || { status=1; log "recorded-play failed"; }
  cat "$output"
  return "$status"
}

run_fuzz() {
  (cd "$build/asan" && ctest -j"$jobs" --output-on-failure --no-tests=error -L fuzz)
}

# `bash scripts/test.sh played-game` builds what the played game needs and runs that stage
# alone.
if [ "${1:-}" = played-game ]; then
  setup_ccache
  stage configure configure
  stage build cmake --build "$build/asan" -j"$jobs" --target velmora velmora_write_synthetic_install \
    velmora_play_driver velmora_check_play_output
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  stage played-game played_game_check
  exit 0
fi

stage setup bash "$root/scripts/setup.sh"
# The play command's own set-up check need not run again for each program it starts.
export VELMORA_SETUP_DONE=1
setup_ccache
stage configure configure
stage build cmake --build "$build/asan" -j"$jobs"
# Mesa's software Vulkan driver and its X11 display keep allocations alive until exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
stage tests run_tests
stage release-check release_check
stage play play_check
stage recorded-play+played-game played_checks
stage replay-soak replay_soak_check
stage fuzz run_fuzz
