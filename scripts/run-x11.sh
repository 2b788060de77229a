#!/usr/bin/env bash
# Builds vermix, the native X11 front end, and, when there is a display
# ($DISPLAY set), starts it in a 1024x768 window on it. A key, a mouse button
# or moving the mouse ends it. Extra arguments go to vermix (e.g. -turbo,
# -black, -sound, -fullscreen).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target vermix

if [ -z "${DISPLAY:-}" ]; then
    echo "built build/release/src/x11/vermix; no \$DISPLAY, so not starting it"
    exit 0
fi
echo "starting vermix on $DISPLAY (a key, a button or moving the mouse ends it)"
exec build/release/src/x11/vermix "$@"
