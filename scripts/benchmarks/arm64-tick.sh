#!/usr/bin/env bash
# The core's Turbo tick (vermix_bench's BM_TurboTick: 512 crawlers, young
# and full trails) natively and, emulated, in the arm64 build under
# qemu-user-static, in alternating runs; the figures are the medians of the
# rounds' medians. The emulated figure is how the
# arm64 code runs under qemu on this machine, not how fast an ARM board is.
#
# Needs: a Release build with the arm64 programs (its linux-arm64 tree) and
# the benchmark built natively; builds vermix_bench in linux-arm64 (Google
# Benchmark for arm64, libbenchmark-dev:arm64, from scripts/install-deps.sh test).
# Usage: scripts/benchmarks/arm64-tick.sh [--build DIR] [--rounds N] [--repetitions N]
#   (default: build/release, 3 rounds of 5 repetitions each)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/release rounds=3 reps=5
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=${2:?--build takes a folder}; shift 2 ;;
        --rounds) rounds=${2:?--rounds takes a number}; shift 2 ;;
        --repetitions) reps=${2:?--repetitions takes a number}; shift 2 ;;
        *) echo "arm64-tick.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "arm64-tick.sh: --rounds takes a whole number from 1" >&2; exit 2; }
# Google Benchmark gives medians of two repetitions or more.
[[ $reps =~ ^([2-9]|[1-9][0-9]+)$ ]] ||
    { echo "arm64-tick.sh: --repetitions takes a whole number from 2 (medians)" >&2; exit 2; }
native=$build/bench/vermix_bench
arm64_tree=$build/linux-arm64
arm64=$arm64_tree/bench/vermix_bench
qemu=$(command -v qemu-aarch64-static) || { echo "no qemu-aarch64-static (qemu-user-static)" >&2; exit 1; }
[ -x "$native" ] || { echo "no $native: build the Release tree first" >&2; exit 1; }
[ -f "$arm64_tree/CMakeCache.txt" ] ||
    { echo "no $arm64_tree: configure $build with the arm64 programs (-DVERMIX_ARM64=ON) and build it" >&2; exit 1; }
if ! grep -qx 'VERMIX_BENCHMARKS:BOOL=ON' "$arm64_tree/CMakeCache.txt" ||
   ! grep -q '^benchmark_DIR:PATH=/' "$arm64_tree/CMakeCache.txt"; then
    echo "no benchmark in $arm64_tree: install libbenchmark-dev:arm64 and configure $build again" >&2
    exit 1
fi
cmake --build "$arm64_tree" --target vermix_bench -j "$(nproc)" >/dev/null

echo "native: $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "arm64:  $("$qemu" --version | head -1), emulating this machine's cores"
# median NAME RUNNER...: one run of the tick benchmark; its medians (µs) are
# shown and kept, one "NAME TRAILS µs" line each.
medians=""
median() {
    local name=$1; shift
    local out
    out=$("$@" --benchmark_filter=TurboTick --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true)
    echo "$out" | grep '_median' | sed "s/^/$name: /"
    medians+=$(echo "$out" | awk -v n="$name" '/_median/ {split($1, p, /[:\/]/); print n, p[3], $2}')$'\n'
}
for round in $(seq "$rounds"); do
    echo "round $round"
    median native "$native"
    median arm64 "$qemu" "$arm64"
done
# The median of the rounds' medians: a round disturbed by other work on the
# cores moves it less than it would a mean.
middle() { echo "$medians" | awk -v n="$1" -v t="$2" '$1 == n && $2 == t {print $3}' | sort -n |
           awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
for trails in 250 15000; do
    what=$([ "$trails" = 250 ] && echo "young trails" || echo "full trails")
    awk -v n="$(middle native $trails)" -v a="$(middle arm64 $trails)" -v w="$what" -v t="$trails" 'BEGIN {
        printf "Turbo tick, %s (%d warm-up ticks): native %.3f ms, arm64 under qemu (emulated) %.3f ms, %.1f times\n",
               w, t, n / 1000, a / 1000, a / n }'
done
