#!/usr/bin/env bash
# Builds the Debian packages and checks the game's as an installer would meet it: its
# control fields, its file list, the desktop entry and AppStream metadata inside it, the
# unpacked program's --version, and lintian where it is installed (errors fail the check;
# the warnings are printed).
#   scripts/check-package.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake --build "$build" --target package >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/zelvorin_${version}_${arch}.deb"

root=$(mktemp -d "${TMPDIR:-/tmp}/zelvorin-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
    echo "check-package: $1" >&2
    failures=$((failures + 1))
}

[ -f "$deb" ] || { echo "check-package: $deb was not made" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zelvorin ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
depends=$(field Depends)
# From dpkg-shlibdeps: the libraries the program and its decoder link, with versions.
for lib in libsdl2 libc6 libavcodec libpng libfreetype; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q '(>= ' <<<"$depends" || fail "Depends has no versions, so it did not come from dpkg-shlibdeps: $depends"

dpkg-deb -x "$deb" "$root"
expected=(
    usr/games/zelvorin
    usr/libexec/zelvorin/kestrix-avi-decoder
    usr/share/zelvorin/ZV.ZPK
    usr/share/applications/org.zelvorin.Zelvorin.desktop
    usr/share/metainfo/org.zelvorin.Zelvorin.metainfo.xml
    usr/share/man/man6/zelvorin.6.gz
    usr/share/doc/zelvorin/copyright
    usr/share/doc/zelvorin/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/zelvorin.png")
done
for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "missing $f"
done
# The game's package holds the game alone: no engine files, no pack tool.
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -Ev '^usr/(games|libexec/zelvorin|share/(zelvorin|applications|metainfo|icons/hicolor|man/man6|doc/zelvorin))/' || true)
[ -z "$unexpected" ] || fail "files that are not the game's: $unexpected"

desktop-file-validate "$root/usr/share/applications/org.zelvorin.Zelvorin.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.zelvorin.Zelvorin.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate"
[ "$("$root/usr/games/zelvorin" --version)" = "zelvorin $version" ] || fail "the unpacked program's --version"

if command -v lintian >/dev/null; then
    # Run as root here in CI; lintian only needs that allowed.
    # Its scratch files go with ours: lintian leaves some behind in the temporary folder.
    mkdir "$root/lintian"
    report=$(TMPDIR="$root/lintian" lintian --allow-root --tag-display-limit 0 "$deb" "$build"/kestrix-dev_*.deb 2>&1 || true)
    [ -n "$report" ] && echo "$report"
    grep -q '^E: ' <<<"$report" && fail "lintian reports errors"
else
    echo "check-package: lintian is not installed; skipped"
fi

if [ "$failures" -ne 0 ]; then
    echo "check-package: $failures problem(s) in $deb" >&2
    exit 1
fi
echo "check-package: $deb is whole"
