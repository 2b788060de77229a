#!/usr/bin/env bash
# Makes the release files into build/release/dist/: the Windows installer
# and zip, the Debian packages (amd64, and arm64 cross-built) and their
# SHA256SUMS. Installs what is needed and builds what the packages hold
# first (Release, the Linux programs with Debian's hardening flags). The
# same commit gives the same bytes, wherever and whenever it is run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh package
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVERMIX_WINDOWS=ON -DVERMIX_ARM64=ON -DVERMIX_HARDENING=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target release_programs
bash packaging/make-release.sh build/release
