#!/usr/bin/env bash
# The test command: installs what is needed, builds everything (the native
# tools, both Windows saver builds, the web page) and runs every test, first
# the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, then
# each fuzz target for a fixed number of inputs, then the whole suite on the
# Release build (unit, renders, benchmarks' smoke run, Wine, X11, Wayland
# and the web page in Chromium end to end, soak, the release files). Each
# configure ends with its report of the optional pieces found or missed.
# Ends with a summary, suite by suite, of what passed, failed, was skipped
# and did not run for want of a program, then CTest's own summary.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh test

echo "== sanitizer build (unit tests)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVERMIX_SANITIZE=ON -DVERMIX_WINDOWS=OFF -DVERMIX_ARM64=OFF
cmake --build build/asan --target unit_tests -j "$jobs"
(cd build/asan && ctest -L unit --output-on-failure -j "$jobs")

echo "== fuzz build (every input the programs read, a few seconds each)"
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERMIX_FUZZ=ON
cmake --build build/fuzz --target fuzzers -j "$jobs"
(cd build/fuzz && ctest -L fuzz --output-on-failure)

echo "== release build (everything)"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
cd build/release
# The Wine, X11 and Wayland tests each bring their own display server and
# Wine prefix and wait for what happens rather than time it, so they run
# side by side, the longest first (their COST); they spend most of their
# time waiting on what they drive, so twice as many run as there are
# cores. CTest's closing summary is held back while it runs and shown after
# the summary by suite, so that the run still ends with it.
rm -f results.xml
status=0
ctest --output-on-failure -j $((2 * jobs)) --output-junit results.xml 2>&1 | tee ctest.log |
    sed -u '/^[0-9]*% tests passed/,$d' || status=$?
[ -f results.xml ] && { python3 ../../tests/summary.py . results.xml || echo "(no summary by suite)"; }
sed -n '/^[0-9]*% tests passed/,$p' ctest.log
exit $status
