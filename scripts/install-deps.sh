#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the asset generator need.
# Idempotent: does nothing when every package is already there.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # platform layer
  libsdl2-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
  libsndfile1-dev libmpg123-dev libvorbis-dev libogg-dev zlib1g-dev libenet-dev
  libassimp-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # asset generation and benchmarks
  libcairo2-dev libpixman-1-dev libmp3lame-dev libgif-dev libosmesa6-dev
  # fonts the text engine picks from
  fonts-dejavu-core fonts-liberation fontconfig
  # tools used by tests to make reference files and drive a real window
  sox libsox-fmt-all vorbis-tools lame imagemagick libpng-tools libjpeg-turbo-progs
  xvfb xdotool x11-utils ffmpeg
  # packaging: dpkg-shlibdeps and file for CPack, and the checks of what it makes
  dpkg-dev file lintian desktop-file-utils appstream
  # the engine's reference
  doxygen
)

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
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
