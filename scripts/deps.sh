#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: the package
# lists are refreshed only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nettle-dev uuid-dev libsqlite3-dev sqlite3
  libcurl4-openssl-dev libsecret-1-dev libcpp-httplib-dev libpugixml-dev libsodium-dev libssl-dev
  libpq-dev postgresql
  portaudio19-dev libasound2-dev libjack-jackd2-dev pulseaudio pulseaudio-utils libasound2-plugins libsndfile1-dev libvorbis-dev libogg-dev libflac-dev
  libmp3lame-dev libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
  fluidsynth libfluidsynth-dev fluid-soundfont-gm libebur128-dev
  chromium xvfb fonts-noto-cjk xdg-utils libwebkit2gtk-4.1-dev
  ffmpeg
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "deps: all Debian packages present"
fi

# Node.js and npm build the UI movies; a machine may already carry them from
# another source, so only install Debian's when none is on the PATH.
if ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq nodejs npm
fi
