#!/usr/bin/env bash
# Installs the Debian packages Tesra needs to build, test and play.
# Idempotent: only missing packages are installed; nothing is asked.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  # window, input, rendering, images, text
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  fonts-comfortaa fonts-dejavu-core
  # artwork
  librsvg2-dev libcairo2-dev
  # audio
  libopenal-dev libopenal1 libasound2-dev libsndfile1-dev zip unzip
  # data, network, storage
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  # the realtime connection and the game server: Beast/Asio (headers), SQLite
  libboost-dev libsqlite3-dev
  # the server's PostgreSQL backend, its tests' throwaway clusters and the
  # local cluster behind HAProxy (scripts/cluster.sh)
  libpq-dev postgresql haproxy
  # Tesra ID passwords and session tokens
  libsodium-dev
  # command line
  libcli11-dev
  # desktop notifications; addr2line (binutils) symbolises crash reports
  libnotify-dev binutils
  # fuzz targets (libFuzzer comes with clang's runtime)
  clang-16 libclang-rt-16-dev
  # the operator console's browser test (node and npm: below)
  chromium
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # word lists for the level generator
  scowl wamerican wamerican-large
  # a word-frequency list (zxcvbn's): which inflected forms are familiar enough for a board
  python3-zxcvbn
  # asset scripts (sound synthesis and voice lines)
  sox libsox-fmt-all espeak-ng
)

# The operator console's chart library comes through npm: Debian's nodejs
# and npm, unless a node that brings its own npm is installed already.
if ! command -v npm >/dev/null 2>&1; then PACKAGES+=(nodejs npm); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
