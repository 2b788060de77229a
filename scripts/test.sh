#!/usr/bin/env bash
# The test command: installs what is needed, builds everything (the native
# tools, both Windows saver builds, the web page) and runs every test, first
# the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, then
# each fuzz target for a fixed number of inputs, then the whole suite on the
# Release build (unit, renders, benchmarks' smoke run, Wine, X11, Wayland
# and the web page in Chromium end to end, soak, the release files). Each
# configure ends with its report of the optional pieces found or missed.
# Ends with CTest's summary.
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
# Wine prefix, so they run side by side, one per core; the ones sensitive to
# timing are marked to run alone.
ctest --output-on-failure -j "$jobs"
