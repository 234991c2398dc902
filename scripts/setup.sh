#!/usr/bin/env bash
# Installs everything the engine needs on Debian 12, as root, from Debian's own archive:
# the build tools and libraries as binary packages, then SDL3 and Dear ImGui (not packaged
# for Debian 12) built from the source packages of newer suites into a cached prefix.
# Safe to run again: with everything in place it only checks and returns.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${VELMORA_DEPS:-/var/cache/velmora/deps}
sdl_suite=trixie
imgui_suite=sid

log() { printf 'setup: %s\n' "$*"; }

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates dpkg-dev
  clang libfuzzer-14-dev libclang-rt-14-dev lld ccache
  libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev libspdlog-dev libfmt-dev libstb-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  glslang-tools spirv-tools spirv-cross libvulkan-dev mesa-vulkan-drivers vulkan-tools xvfb xauth
  fonts-dejavu-core
  # The folder dialog of the installation-folder prompt: SDL shows it through zenity, and
  # without it "Select folder..." could only say that no dialog exists.
  zenity
  # SDL3's build dependencies (video, audio and input back ends used on Linux)
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev libxfixes-dev
  libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols libegl-dev libgl-dev
  libgles-dev libdrm-dev libgbm-dev libasound2-dev libpulse-dev libpipewire-0.3-dev
  libdbus-1-dev libudev-dev libibus-1.0-dev libdecor-0-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

# Another apt at work (a second build's set-up, the system's own updates) holds the package
# lists' and dpkg's locks: apt then fails at once, so wait for them, up to ten minutes.
apt_get() {
  local waited=0 err status
  err=$(mktemp)
  while :; do
    status=0
    sudo_if_needed "$@" 2>"$err" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$err" || [ "$waited" -ge 600 ]; then break; fi
    if [ "$waited" -eq 0 ]; then log "waiting for another apt to let go of its lock"; fi
    sleep 5
    waited=$((waited + 5))
  done
  cat "$err" >&2
  rm -f "$err"
  return "$status"
}

apt_updated=0
apt_update() {
  if [ "$apt_updated" -eq 0 ]; then
    log "refreshing package lists"
    apt_get apt-get update -qq
    apt_updated=1
  fi
}

if [ "${#missing[@]}" -gt 0 ]; then
  apt_update
  log "installing ${#missing[@]} packages"
  apt_get env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Source entries for the newer suites reuse the archive address this machine already uses
# for its own Debian packages, so no host name is kept in the project.
src_list=/etc/apt/sources.list.d/velmora-src.sources
debian_uri() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '
      /^[[:space:]]*$/ { if (uri != "" && main) { print uri; exit } uri=""; main=0; next }
      /^URIs:/ { uri=$2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+$/ && $i !~ /security/) main=1 }
      END { if (uri != "" && main) print uri }' "$f" | grep -v security | head -n1)
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  if [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' /etc/apt/sources.list
  fi
}

ensure_src_list() {
  if [ -f "$src_list" ]; then return; fi
  local uri
  uri=$(debian_uri)
  if [ -z "$uri" ]; then
    echo "setup: no Debian archive address found in this machine's apt configuration" >&2
    exit 1
  fi
  log "adding source entries for $sdl_suite and $imgui_suite"
  sudo_if_needed tee "$src_list" >/dev/null <<EOF
Types: deb-src
URIs: $uri
Suites: $sdl_suite $imgui_suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_updated=0
}


want_version() { # package suite: the newest version the suite offers, from local lists only
  local v
  v=$(apt-cache madison "$1" 2>/dev/null | awk -v s="$2" '$0 ~ "/"s"/" && $0 ~ /Sources/ { print $3 }' | sort -V | tail -n1)
  echo "$v"
}

stamp_ok() { # name version
  local stamp="$prefix/.$1.stamp"
  [ -f "$stamp" ] || return 1
  local have
  have=$(cat "$stamp")
  if [ -n "$2" ]; then [ "$have" = "$2 $recipe_hash" ]; else [ "${have#* }" = "$recipe_hash" ]; fi
}

fetch_source() { # package suite workdir -> prints source dir
  local pkg=$1 suite=$2 work=$3
  rm -rf "$work"; mkdir -p "$work"
  (cd "$work" && apt-get source -qq "$pkg/$suite" >/dev/null 2>&1) || {
    echo "setup: could not fetch the source package $pkg from $suite" >&2; exit 1; }
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1
}

build_sdl3() {
  local ver=$1 work src
  work=$(mktemp -d)
  src=$(fetch_source libsdl3 "$sdl_suite" "$work")
  ver=$(cd "$src" && dpkg-parsechangelog -S Version)
  log "building SDL3 $ver"
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF \
    -DSDL_VULKAN=ON -DSDL_GPU=ON >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log"; exit 1; }
  cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
  cmake --install "$work/build" >/dev/null
  echo "$ver $recipe_hash" >"$prefix/.sdl3.stamp"
  rm -rf "$work"
}

build_imgui() {
  local work src ver
  work=$(mktemp -d)
  src=$(fetch_source imgui "$imgui_suite" "$work")
  ver=$(cd "$src" && dpkg-parsechangelog -S Version)
  log "building Dear ImGui $ver"
  cmake -S "$here/imgui" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DIMGUI_SOURCE_DIR="$src" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log"; exit 1; }
  cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
  cmake --install "$work/build" >/dev/null
  echo "$ver $recipe_hash" >"$prefix/.imgui.stamp"
  rm -rf "$work"
}

# The recipe's own hash is part of the stamp: changing how a dependency is built rebuilds
# it. Only the build steps count, so adding a package to the list above rebuilds nothing.
recipe_hash=$({ declare -f fetch_source build_sdl3 build_imgui; echo "$sdl_suite $imgui_suite";
  cat "$here/imgui/CMakeLists.txt"; } | sha256sum | cut -c1-16)

mkdir -p "$prefix"
# Two set-ups at once (two builds on one machine) would build into the prefix together: the
# second waits for the first, and then finds its work done.
exec 9>"$prefix/.setup.lock"
flock 9
sdl_want=""; imgui_want=""
if [ -f "$src_list" ]; then
  sdl_want=$(want_version libsdl3 "$sdl_suite")
  imgui_want=$(want_version imgui "$imgui_suite")
fi
rebuilt_sdl=0
if ! stamp_ok sdl3 "$sdl_want"; then
  ensure_src_list; apt_update
  build_sdl3 "$sdl_want"
  rebuilt_sdl=1
fi
if [ "$rebuilt_sdl" -eq 1 ] || ! stamp_ok imgui "$imgui_want"; then
  ensure_src_list; apt_update
  build_imgui
fi
log "ready (dependencies in $prefix)"
