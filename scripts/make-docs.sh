#!/usr/bin/env bash
# Makes the HTML reference of the engine's public face (the headers engine/kestrix.h
# names) with Doxygen into the given folder (build/docs by default). Fails, printing
# them, when Doxygen has any warning: an undocumented operation, constant or type, or a
# malformed comment.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)

mapfile -t listed < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' engine/kestrix.h)
export KX_SOURCE_DIR=$PWD
export KX_DOCS_DIR=$out
export KX_PUBLIC_HEADERS="engine/kestrix.h ${listed[*]}"

# Doxygen passes over the free functions of a file that has no file comment, silently.
for header in engine/kestrix.h "${listed[@]}"; do
    if ! grep -qE '^/// @file' "$header"; then
        echo "make-docs: $header has no \"/// @file\" comment, so Doxygen would skip its operations" >&2
        exit 1
    fi
done

rm -f "$out/warnings.log"
if ! doxygen docs/Doxyfile || [ -s "$out/warnings.log" ]; then
    cat "$out/warnings.log" >&2 2>/dev/null || true
    echo "make-docs: Doxygen warned; every public operation, constant and type needs a description" >&2
    exit 1
fi
echo "make-docs: $out/html/index.html"
