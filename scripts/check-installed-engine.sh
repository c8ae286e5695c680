#!/usr/bin/env bash
# The engine as its users meet it. Installs the development files (install component "dev")
# of an already built tree into a temporary prefix, then, against that copy only:
#   - builds the starter example installed with it (examples/starter) with CMake
#     (find_package(Kestrix)) and once more through pkg-config (its Makefile), and runs each
#     build headless for a few frames;
#   - builds and runs a program with a main of its own (no KestrixMain) through pkg-config.
# Usage: scripts/check-installed-engine.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$(realpath "${1:-build}")
frames=40

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-installed.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
    echo "check-installed-engine: $*" >&2
    exit 1
}

cmake --build "$build" --target kestrix_installed kestrix-avi-decoder kxpack >/dev/null
cmake --install "$build" --component dev --prefix "$prefix" >/dev/null

# What the install holds: the public face under include/kestrix and nothing of platform/;
# the library directory is lib/ or, under /usr, lib/<multiarch>/.
for f in include/kestrix/engine/kestrix.h libexec/kestrix/kestrix-avi-decoder bin/kxpack \
    share/doc/kestrix-dev/examples/starter/CMakeLists.txt; do
    [ -e "$prefix/$f" ] || fail "the install lacks $f"
done
for f in libkestrix.a cmake/Kestrix/KestrixConfig.cmake cmake/Kestrix/KestrixConfigVersion.cmake \
    pkgconfig/kestrix.pc; do
    [ -n "$(find "$prefix"/lib* -path "*/$f")" ] || fail "the install lacks lib/.../$f"
done
[ -e "$prefix/include/kestrix/platform" ] && fail "the install holds platform headers"
pcdir=$(dirname "$(find "$prefix"/lib* -path '*/pkgconfig/kestrix.pc')")
example=$prefix/share/doc/kestrix-dev/examples/starter

# A bounded headless run of the starter: it must run every frame and move the ship by the
# Right key it holds for the first half of them.
run_starter() {  # $1: the starter program
    local out
    out=$(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "$1" --frames $frames) ||
        fail "$1 --frames $frames ended with $?"
    echo "  $out"
    [[ $out =~ ^starter:\ $frames\ frames,.*ship\ moved\ ([0-9]+)\ pixels\ right$ ]] || fail "$1 said: $out"
    [ "${BASH_REMATCH[1]}" -gt 0 ] || fail "$1 did not move the ship"
}

echo "check-installed-engine: starter through find_package(Kestrix)"
cmake -S "$example" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" -j 2 >/dev/null
run_starter "$work/cmake/starter"

echo "check-installed-engine: starter through pkg-config"
mkdir "$work/pc"
PKG_CONFIG_PATH=$pcdir make -s -C "$example" OUT="$work/pc" >/dev/null
run_starter "$work/pc/starter"

echo "check-installed-engine: a program with its own main, through pkg-config"
export PKG_CONFIG_PATH=$pcdir
# shellcheck disable=SC2046  # the flags are meant to split
c++ -std=c++20 $(pkg-config --cflags kestrix) -o "$work/own_main" "$src/tests/programs/own_main.cpp" \
    $(pkg-config --static --libs kestrix)
said=$(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "$work/own_main") ||
    fail "own_main ended with $?"
[ "$said" = "own main done" ] || fail "own_main said: $said"

echo "check-installed-engine: ok"
