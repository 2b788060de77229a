#!/usr/bin/env bash
# Makes the release files into build/release/dist/: the Windows installer
# and zip, the Debian package and their SHA256SUMS. Installs what is needed
# and builds what the packages hold first (Release, the native programs with
# Debian's hardening flags). The same commit gives the same bytes, wherever
# and whenever it is run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh package
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVERMIX_WINDOWS=ON -DVERMIX_HARDENING=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target vermix vermix-render vermix-wayland vermix_win32_i686 vermix_win32_x86_64
bash packaging/make-release.sh build/release
