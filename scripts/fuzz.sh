#!/usr/bin/env bash
# Runs the fuzz targets and prints, for each, the inputs it ran, the coverage
# libFuzzer reached (cov: code edges, ft: features), the size of its corpus
# and what went wrong: crashes (a sanitizer report or a broken rule), leaks,
# timeouts and running out of memory.
#
#   scripts/fuzz.sh [--runs N] [--seconds S] [--seed N] [--fresh]
#                   [--build DIR] [--no-build] [TARGET...]
#
# Without options it builds build/fuzz with clang and runs every target until
# 10000000 inputs or 1800 seconds, whichever comes first: the long run whose
# figures are in docs/reliability.md. The test command runs each target
# briefly from a fixed seed (see fuzz/CMakeLists.txt).
#
# New inputs are kept in DIR/corpus/TARGET between runs; with --fresh they go
# to a temporary folder instead, so that the run starts from the seeds alone
# and leaves the kept corpus as it is. The committed seeds in
# fuzz/corpus/TARGET are only read. An input that fails is saved in
# DIR/artifacts/TARGET/. Exit code 1 when any target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
runs=10000000
seconds=1800
seed=0
fresh=0
compile=1
targets=()
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --fresh) fresh=1; shift ;;
        --build) build=$2; shift 2 ;;
        --no-build) compile=0; shift ;;
        -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

if [ $compile -eq 1 ]; then
    cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERMIX_FUZZ=ON >/dev/null
    cmake --build "$build" --target fuzzers -j "$(nproc)" >/dev/null
fi

# value KEY LOG: the number after the last "KEY" in libFuzzer's output.
value() { grep -o "$1 *[0-9]*" "$2" | tail -n1 | grep -o '[0-9]*$' || true; }

failed=0
printf '%-20s %10s %8s %6s %7s %7s %8s %6s  %s\n' target inputs seconds cov ft corpus crashes leaks result
for target in "${targets[@]}"; do
    program=$build/fuzz/fuzz_$target
    seeds=$root/fuzz/corpus/$target
    corpus=$build/corpus/$target
    artifacts=$build/artifacts/$target
    log=$build/logs/$target.log
    [ -x "$program" ] || { echo "fuzz.sh: no $program (build it first)" >&2; exit 2; }
    [ -d "$seeds" ] || { echo "fuzz.sh: no seed corpus $seeds" >&2; exit 2; }
    if [ $fresh -eq 1 ]; then
        corpus=$(mktemp -d)
        trap 'rm -rf "$corpus"' EXIT
        log=$build/logs/fresh/$target.log
    fi
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"

    started=$(date +%s)
    status=0
    # The first folder takes the new inputs; the seeds are read only.
    "$program" "$corpus" "$seeds" -runs="$runs" -max_total_time="$seconds" -seed="$seed" \
        -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        >"$log" 2>&1 || status=$?
    elapsed=$(( $(date +%s) - started ))

    inputs=$(value 'stat::number_of_executed_units:' "$log")
    cov=$(value 'cov:' "$log")
    ft=$(value 'ft:' "$log")
    size=$(find "$corpus" -type f | wc -l)
    # libFuzzer stops at the first failing input: each is 0 or 1.
    leaks=0
    grep -q 'ERROR: LeakSanitizer' "$log" && leaks=1
    crashes=0
    grep -qE 'ERROR: AddressSanitizer|runtime error:|broken rule:|ERROR: libFuzzer: deadly signal' "$log" && crashes=1
    result=ok
    if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ] || [ "$leaks" -ne 0 ]; then
        result="FAILED (exit $status; see $log)"
        grep -qE 'ERROR: libFuzzer: timeout|ALARM: working on the last Unit' "$log" && result="TIMEOUT (see $log)"
        grep -q 'ERROR: libFuzzer: out-of-memory' "$log" && result="OUT OF MEMORY (see $log)"
        failed=1
    fi
    printf '%-20s %10s %8s %6s %7s %7s %8s %6s  %s\n' "$target" "${inputs:-?}" "$elapsed" "${cov:-?}" "${ft:-?}" \
        "$size" "$crashes" "$leaks" "$result"
    if [ $fresh -eq 1 ]; then rm -rf "$corpus"; fi
    if [ "$result" != ok ]; then
        grep -E 'ERROR|runtime error|broken rule|SUMMARY|Test unit written' "$log" | head -n 8 | sed 's/^/    /'
    fi
done
exit $failed
