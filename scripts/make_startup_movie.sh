#!/usr/bin/env bash
# Adds the first start-up movie to an installation folder: one and a half seconds of a
# moving test picture with a tone, as an MPEG-1 program stream, made with the ffmpeg tool.
# The synthetic installation's writer cannot encode movies itself, so tests and CI call this
# after writing it:  bash scripts/make_startup_movie.sh <installation folder>
set -euo pipefail
if [ "$#" -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: make_startup_movie.sh <installation folder>" >&2
  exit 2
fi
ffmpeg_tool=${VELMORA_FFMPEG_TOOL:-ffmpeg}
if ! command -v "$ffmpeg_tool" >/dev/null 2>&1; then
  echo "make_startup_movie.sh: no ffmpeg tool ($ffmpeg_tool)" >&2
  exit 1
fi
folder=$(cd -- "$1" && pwd)/FLIS  # absolute, so no name reads as an option
mkdir -p "$folder"
"$ffmpeg_tool" -nostdin -loglevel error -y \
  -f lavfi -i "testsrc=size=320x240:rate=25" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100" \
  -t 1.5 -c:v mpeg1video -b:v 1M -c:a mp2 -b:a 128k -f mpeg "$folder/KIVRA.mpg"
