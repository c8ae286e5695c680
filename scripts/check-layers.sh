#!/usr/bin/env bash
# The layering rules, checked on the source tree:
#   - game code, the demos and the examples include only "engine/kestrix.h" of the engine
#     (nothing else under engine/, nothing under platform/);
#   - nothing outside platform/ that ships with the engine or the game (engine/, game/,
#     the demos, the examples) includes a system library other than the C++ standard
#     library, zlib in engine/pack and engine/util, and vorbisfile in engine/audio;
#   - platform/ never includes engine/ or game/;
#   - the public face is closed: every header engine/kestrix.h names exists and includes
#     only other headers kestrix.h names (spelt "engine/<sub>/<file>.h") and the C++
#     standard library, and none of them declares a test hook (namespace test).
# Tests, benchmarks, fuzz targets and the asset and pack tools (a demo's assets/ makers
# included) are not held to these rules, nor is the first rule held for the device-level
# 3D demo.
set -uo pipefail
cd "$(dirname "$0")/.."

failures=0
fail() {
    echo "check-layers: $1" >&2
    failures=$((failures + 1))
}

sources() {  # every C and C++ source and header under the given folders that exist
    local dirs=()
    for d in "$@"; do [ -d "$d" ] && dirs+=("$d"); done
    [ ${#dirs[@]} -eq 0 ] && return
    find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) | sort
}

# Lines "file:line:header" for every #include <...> or #include "..." in the files.
includes() {  # $1: '<' or '"'
    local open=$1 close
    [ "$open" = '<' ] && close='>' || close='"'
    shift
    [ $# -eq 0 ] && return
    grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[${open}][^${close}]+[${close}]" "$@" |
        sed -E "s/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[${open}]([^${close}]+)[${close}].*/\1:\2:\3/"
}

std_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring
ctime cuchar cwchar cwctype deque exception execution expected filesystem format
forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
iterator latch limits list locale map memory memory_resource mutex new numbers numeric
optional ostream print queue random ranges ratio regex scoped_allocator semaphore set
shared_mutex source_location span spanstream sstream stack stacktrace stdexcept stop_token
streambuf string string_view syncstream system_error thread tuple type_traits typeindex
typeinfo unordered_map unordered_set utility valarray variant vector version "
std_headers=$(echo $std_headers)  # one line, single spaces

allowed_system_header() {  # $1 file, $2 header
    case " $std_headers " in *" $2 "*) return 0 ;; esac
    case "$1:$2" in
        engine/pack/*:zlib.h | engine/util/*:zlib.h) return 0 ;;
        engine/audio/*:vorbis/vorbisfile.h | engine/audio/*:vorbis/codec.h) return 0 ;;
    esac
    return 1
}

# A demo's assets/ folder holds programs that make its data files, tools like tools/assetgen.
demo_sources() { sources tools/demo tools/demo3d tools/netchat | grep -v '^tools/[^/]*/assets/'; }
# The 3D demo's first part shows the device's own fixed-function pipeline (vertex and index
# buffers, lights, depth) beneath the engine, so it reaches the device as the engine does.
device_demo=tools/demo3d/main.cpp
mapfile -t engine_users < <(sources game examples; demo_sources | grep -vx "$device_demo")
mapfile -t above_platform < <(sources engine game examples; demo_sources)
mapfile -t platform_files < <(sources platform)

# 1. Game code and demos: the engine only through kestrix.h.
while IFS=: read -r file line header; do
    [ -z "$file" ] && continue
    case "$header" in
        engine/kestrix.h) ;;
        engine/* | platform/*) fail "$file:$line includes \"$header\"; use \"engine/kestrix.h\" only" ;;
    esac
done < <(includes '"' "${engine_users[@]}")

# 2. Above the platform layer: the standard library and the few allowed libraries only.
while IFS=: read -r file line header; do
    [ -z "$file" ] && continue
    allowed_system_header "$file" "$header" ||
        fail "$file:$line includes <$header>; only platform/ may include system libraries"
done < <(includes '<' "${above_platform[@]}")

# 3. The platform layer stands alone.
while IFS=: read -r file line header; do
    [ -z "$file" ] && continue
    case "$header" in
        engine/* | game/*) fail "$file:$line includes \"$header\"; platform/ must not include engine/ or game/" ;;
    esac
done < <(includes '"' "${platform_files[@]}")

# 4. The public face reaches nothing else.
public_face=engine/kestrix.h
mapfile -t public_headers < <(includes '"' "$public_face" | cut -d: -f3)
is_public() {
    local h
    for h in "${public_headers[@]}"; do [ "$h" = "$1" ] && return 0; done
    return 1
}
existing_public=()
for h in "${public_headers[@]}"; do
    case "$h" in
        engine/*/*.h) ;;
        *) fail "$public_face names \"$h\"; public headers are spelt \"engine/<sub>/<file>.h\"" ;;
    esac
    if [ -f "$h" ]; then existing_public+=("$h"); else fail "$public_face names \"$h\", which does not exist"; fi
done
while IFS=: read -r file line header; do
    [ -z "$file" ] && continue
    is_public "$header" ||
        fail "$file:$line includes \"$header\"; a public header includes only headers $public_face names"
done < <(includes '"' "${existing_public[@]}")
while IFS=: read -r file line header; do
    [ -z "$file" ] && continue
    case " $std_headers " in
        *" $header "*) ;;
        *) fail "$file:$line includes <$header>; a public header includes only the C++ standard library" ;;
    esac
done < <(includes '<' "${existing_public[@]}")
[ ${#existing_public[@]} -gt 0 ] && while IFS=: read -r file line _; do
    fail "$file:$line declares a test hook; test hooks stay out of the public face"
done < <(grep -HnE '^[[:space:]]*namespace[[:space:]]+test\b' "${existing_public[@]}")

if [ "$failures" -ne 0 ]; then
    echo "check-layers: $failures layering violation(s)" >&2
    exit 1
fi
echo "check-layers: ok"
