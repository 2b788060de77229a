#!/usr/bin/env bash
# Shows that the end-to-end tests do not fail by chance when the machine is
# busy: with `stress-ng --cpu 2` keeping both cores busy the whole time, it
# runs the Wine, X11 and Wayland suites of the Release build several times
# in a row, as the test command runs them (side by side), and prints each
# run's result. Installs what the test command needs (stress-ng with it)
# and builds the Release tree first, as scripts/test.sh does.
#
#   scripts/stress-check.sh [RUNS, default 3] [LABELS, a CTest label regex, default 'wine|x11|wayland']
#
# Exit code 0 when every run passed. Each run's whole output is kept in
# build/release/stress-check/run-N.log.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
labels=${2:-wine|x11|wayland}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "stress-check.sh: RUNS is a number above 0, not '$runs'" >&2; exit 2; }

bash scripts/install-deps.sh test
logs=build/release/stress-check
mkdir -p "$logs"
{ cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release -j "$(nproc)"; } \
    >"$logs/build.log" 2>&1 || { tail -n 30 "$logs/build.log"; exit 1; }

stress-ng --cpu 2 --quiet &
stress=$!
trap 'kill $stress 2>/dev/null; wait $stress 2>/dev/null || true' EXIT
echo "stress-ng --cpu 2 runs (process $stress); load average $(cut -d' ' -f1-3 /proc/loadavg)"

failed=0
for run in $(seq "$runs"); do
    started=$(date +%s)
    status=0
    # As the test command runs them: see scripts/test.sh.
    (cd build/release && ctest -L "$labels" -j $((2 * $(nproc))) --output-on-failure) >"$logs/run-$run.log" 2>&1 ||
        status=$?
    summary=$(grep -E '^[0-9]+% tests passed' "$logs/run-$run.log" || echo "no result")
    echo "run $run of $runs: $summary, $(( $(date +%s) - started )) s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    if [ $status -ne 0 ]; then
        failed=$((failed + 1))
        sed -n '/The following tests FAILED/,$p' "$logs/run-$run.log"
    fi
done
echo "$((runs - failed)) of $runs runs passed under stress-ng --cpu 2 (logs in $logs)"
[ $failed -eq 0 ]
