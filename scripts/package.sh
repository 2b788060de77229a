#!/usr/bin/env bash
# Makes the release files into build/release/dist/: the Windows installer
# and zip, and the Debian package. Installs what is needed and builds what
# the packages hold first (Release).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVERMIX_WINDOWS=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target vermix vermix-render vermix_win32_i686 vermix_win32_x86_64
bash packaging/make-release.sh build/release
