#!/usr/bin/env bash
# The engine's public face stands alone: engine/kestrix.h and the headers it names, copied
# by themselves into an empty include folder (as an installed copy lays them out), compile
# with that folder as the only include path besides the C++ standard library's.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${CXX:-g++}

work=$(mktemp -d "${TMPDIR:-/tmp}/kx-public-header.XXXXXX")
trap 'rm -rf "$work"' EXIT

mapfile -t listed < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' engine/kestrix.h)
for header in engine/kestrix.h "${listed[@]}"; do
    mkdir -p "$work/include/$(dirname "$header")"
    cp "$header" "$work/include/$header"
done
printf '#include "engine/kestrix.h"\n' >"$work/use.cpp"

if ! "$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$work/include" "$work/use.cpp"; then
    echo "check-public-header: engine/kestrix.h does not compile on its own" >&2
    exit 1
fi
echo "check-public-header: ok (${#listed[@]} headers)"
