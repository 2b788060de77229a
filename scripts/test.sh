#!/usr/bin/env bash
# The test command: installs what is needed, builds everything (the native
# tools, both Windows saver builds) and runs every test, first the unit tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target
# for a fixed number of inputs, then the whole suite on the Release build
# (unit, renders, benchmarks' smoke run, Wine and X11 end to end, soak).
# Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh

echo "== sanitizer build (unit tests)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVERMIX_SANITIZE=ON -DVERMIX_WINDOWS=OFF >/dev/null
cmake --build build/asan --target unit_tests -j "$jobs"
(cd build/asan && ctest -L unit --output-on-failure -j "$jobs")

echo "== fuzz build (every input the programs read, a few seconds each)"
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERMIX_FUZZ=ON >/dev/null
cmake --build build/fuzz --target fuzzers -j "$jobs"
(cd build/fuzz && ctest -L fuzz --output-on-failure)

echo "== release build (everything)"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
cd build/release
# The Wine and X11 tests each bring their own X server and Wine prefix, so
# they run two at a time; the ones sensitive to timing are marked to run alone.
ctest --output-on-failure -j "$jobs"
