#!/bin/sh
# CPU, frame-interval jitter and peak memory of a paced program in a real X window.
#
#   bench/present_cpu.sh [program...]     (default: build/bin/kestrix-demo, build/bin/zelvorin)
#
# Starts its own Xvfb, then runs each program once per present path (KESTRIX_PRESENT=gpu and
# =surface) and per screen mode (an 800x600 window, and full screen scaled to the Xvfb screen).
# After WARMUP seconds of start-up it measures PLAY seconds: CPU is utime+stime of the program
# and its child processes per second of play (100 % = one core busy), intervals come from the time of
# every picture shown (a preloaded shim logs SDL's present calls), peak RSS is VmHWM. helper_MB
# is the largest VmHWM of the program's child processes over the whole run (the AVI decoder
# while a video plays; "-" when none ran), sampled every second from start-up on.
#
# The game is measured on several screens, reached by replaying bench/data/zelvorin_SCREEN.zvr
# (the intro needs none): the intro video, the main menu, the instructions picture and a game
# in play, each after its own warm-up (WARMUP, +2 s for the menu and the picture, +6 s for play).
#
# Intervals are measured against TARGET_MS, except on the screens the game leaves unpaced
# (the intro and the picture screens), which present at the display's refresh: REFRESH_MS.
#
# Settings (environment): PLAY=10 WARMUP=2 SCREEN=1024x768 PATHS="gpu surface"
# MODES="window full" SCREENS="intro menu picture play" XDISPLAY=:97 TARGET_MS=33.333
# REFRESH_MS=16.667
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
PLAY=${PLAY:-10}
WARMUP=${WARMUP:-2}
SCREEN=${SCREEN:-1024x768}
PATHS=${PATHS:-"gpu surface"}
MODES=${MODES:-"window full"}
SCREENS=${SCREENS:-"intro menu picture play"}
XDISPLAY=${XDISPLAY:-:97}
TARGET_MS=${TARGET_MS:-33.333}
REFRESH_MS=${REFRESH_MS:-16.667}

if [ $# -eq 0 ]; then
    set -- "$root/build/bin/kestrix-demo"
    [ -x "$root/build/bin/zelvorin" ] && set -- "$@" "$root/build/bin/zelvorin"
fi

work=$(mktemp -d /tmp/present_cpu.XXXXXX)
xpid=""
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

cc -O2 -shared -fPIC -o "$work/shim.so" "$root/bench/present_log_shim.c" -ldl

Xvfb "$XDISPLAY" -screen 0 "${SCREEN}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
sleep 1
kill -0 "$xpid" 2>/dev/null || { echo "Xvfb did not start on $XDISPLAY" >&2; cat "$work/xvfb.log" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
# utime + stime in clock ticks (fields 14 and 15, counted after the command name's parenthesis),
# with the children it has waited for (16, 17) and those still running (the AVI decoder).
own_ticks() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk -v all="$2" '{ print $12 + $13 + (all ? $14 + $15 : 0) }'; }
cpu_ticks() {
    total=$(own_ticks "$1" 1)
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        ticks_now=$(own_ticks "$child" 0)
        total=$((total + ${ticks_now:-0}))
    done
    echo "$total"
}
now_ns() { date +%s%N; }
lines() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }
# Writes the largest VmHWM (kB) seen among the children of $1 to $2, until $1 ends.
watch_children() {
    # Shell built-ins only: forking a reader five times a second would itself disturb the
    # frame timing being measured. VmHWM only grows, so a sample a second sees each helper's
    # peak as long as it runs for more than a second.
    peak=0
    while kill -0 "$1" 2>/dev/null; do
        for list in /proc/"$1"/task/*/children; do
            children=
            read -r children 2>/dev/null <"$list" || true  # no newline at its end: not an error
            for child in $children; do
                while IFS=' :	' read -r key kb _; do
                    [ "$key" = VmHWM ] || continue
                    [ "$kb" -gt "$peak" ] && peak=$kb && echo "$peak" >"$2"
                done 2>/dev/null <"/proc/$child/status" || true
            done
        done
        sleep 1
    done
}

printf '%-16s %-7s %-8s %7s %7s %9s %9s %9s %9s %8s %9s\n' program mode present "cpu%" frames "target_ms" "mean_ms" "p99dev_ms" "within1ms" "rss_MB" "helper_MB"
for program in "$@"; do
    program=$(readlink -f "$program")
    base=$(basename "$program")
    screens=-
    [ "$base" = zelvorin ] && screens=$SCREENS
    for screen in $screens; do
        name=$base
        replay=
        warmup=$WARMUP
        target=$TARGET_MS
        case $screen in intro | picture) target=$REFRESH_MS ;; esac
        if [ "$screen" != - ]; then
            name="$base/$screen"
            [ -f "$root/bench/data/zelvorin_$screen.zvr" ] && replay="$root/bench/data/zelvorin_$screen.zvr"
            case $screen in menu | picture) warmup=$((WARMUP + 2)) ;; play) warmup=$((WARMUP + 6)) ;; esac
        fi
        for mode in $MODES; do
            for path in $PATHS; do
                run="$work/run"
                rm -rf "$run"
                mkdir -p "$run"
                log="$run/frames.log"
                if [ "$mode" = window ]; then windowed=1; else windowed=0; fi
                (cd "$run" && if [ -n "$replay" ]; then export ZELVORIN_REPLAY="$replay"; fi &&
                    DISPLAY=$XDISPLAY KESTRIX_WINDOWED=$windowed KESTRIX_PRESENT=$path \
                    KESTRIX_FRAME_LOG=$log LD_PRELOAD="$work/shim.so" SDL_AUDIODRIVER=dummy \
                    exec "$program" >"$run/out.log" 2>&1) &
                pid=$!
                watch_children "$pid" "$run/helper.kb" &
                watcher=$!
                sleep "$warmup"
                if ! kill -0 "$pid" 2>/dev/null; then
                    echo "$name ended during start-up:" >&2
                    cat "$run/out.log" >&2
                    continue
                fi
                t0=$(now_ns); c0=$(cpu_ticks "$pid"); l0=$(lines "$log")
                sleep "$PLAY"
                t1=$(now_ns); c1=$(cpu_ticks "$pid"); l1=$(lines "$log")
                rss=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
                # Asked to end, the program removes its temporary files; killed only if it hangs.
                kill "$pid" 2>/dev/null || true
                for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
                kill -9 "$pid" 2>/dev/null || true
                wait "$pid" 2>/dev/null || true
                wait "$watcher" 2>/dev/null || true
                helper=$(awk '{ printf "%.1f", $1 / 1024 }' "$run/helper.kb" 2>/dev/null || true)
                cpu=$(awk -v c="$((c1 - c0))" -v hz="$ticks" -v ns="$((t1 - t0))" \
                    'BEGIN { printf "%.1f", 100 * (c / hz) / (ns / 1e9) }')
                # Intervals between pictures shown inside the measured stretch.
                stats=$(awk -v l0="$l0" -v l1="$l1" -v target="$target" '
                    NR > l0 && NR <= l1 { if (prev) { d = ($1 - prev) / 1e6; iv[n++] = d; sum += d } prev = $1 }
                    END {
                        if (n == 0) { print "0 - - -"; exit }
                        within = 0
                        for (i = 0; i < n; i++) { dev[i] = iv[i] - target; if (dev[i] < 0) dev[i] = -dev[i]; if (dev[i] <= 1.0) within++ }
                        # 99th percentile of the deviation, by a simple sort.
                        for (i = 1; i < n; i++) { v = dev[i]; j = i - 1; while (j >= 0 && dev[j] > v) { dev[j + 1] = dev[j]; j-- } dev[j + 1] = v }
                        k = int(0.99 * (n - 1) + 0.5)
                        printf "%d %.3f %.3f %.1f%%\n", n + 1, sum / n, dev[k], 100 * within / n
                    }' "$log" 2>/dev/null || echo "0 - - -")
                printf '%-16s %-7s %-8s %7s %7s %9s %9s %9s %9s %8s %9s\n' "$name" "$mode" "$path" "$cpu" \
                    $(echo "$stats" | awk '{ print $1 }') "$target" $(echo "$stats" | awk '{ print $2 }') \
                    $(echo "$stats" | awk '{ print $3 }') $(echo "$stats" | awk '{ print $4 }') "$rss" "${helper:--}"
            done
        done
    done
done
