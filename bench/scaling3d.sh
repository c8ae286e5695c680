#!/bin/sh
# How much faster the software device draws its 3D scenes on every thread than on one.
#
#   bench/scaling3d.sh [ROUNDS] [BINDIR]     (default: 5 rounds, build/bin)
#
# Each round runs bench_gfx3d's mesh and bench_scene3d's terrain frame at one thread and at
# the default number of threads, the repetitions of both interleaved at random so that a
# change in the machine's speed during the round touches both alike, and prints the medians
# and their quotient (one thread's time over all threads'). The speed of a virtual machine can
# change by half within a minute, so a single round proves little: the last line gives the
# median over the rounds.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-5}
BINDIR=${2:-$root/build/bin}

# "ONE MANY" medians in ms of the benchmarks matching $2 in program $1.
medians() {
    "$BINDIR/$1" --benchmark_filter="$2" --benchmark_repetitions=6 --benchmark_min_time=0.15 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null |
        awk '/_median/ { split($1, part, "threads:"); n = part[2] + 0; t[n] = $2 }
             END { if (!(1 in t)) exit 1; many = 1; for (n in t) if (n + 0 > many) many = n + 0
                   printf "%s %s %d\n", t[1], t[many], many }'
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
round=1
while [ "$round" -le "$ROUNDS" ]; do
    mesh=$(medians bench_gfx3d LitTextured)
    terrain=$(medians bench_scene3d Terrain)
    echo "$mesh $terrain" | awk -v r="$round" '{
        printf "round %d: mesh %.2f -> %.2f ms on %d threads, x%.2f; terrain %.2f -> %.2f ms, x%.2f\n",
               r, $1, $2, $3, $1 / $2, $4, $5, $4 / $5 }'
    echo "$mesh $terrain" | awk '{ print $1 / $2, $4 / $5 }' >>"$results"
    round=$((round + 1))
done
sort -n -k1,1 "$results" | awk '{ m[NR] = $1 } END { printf "median scaling: mesh x%.2f", m[int((NR + 1) / 2)] }'
sort -n -k2,2 "$results" | awk '{ t[NR] = $2 } END { printf ", terrain x%.2f\n", t[int((NR + 1) / 2)] }'
