#!/usr/bin/env bash
# The main job: installs what it needs (not the Windows, packaging and test
# tools), shows configure's report of the optional pieces, builds
# vermix-render (Release) and
# renders a picture of the colony after 300 ticks on a 1024x768 black screen.
# With a display ($DISPLAY set) it then starts vermix, the X11 front end, in
# a 1024x768 window there (a key, a button or moving the mouse ends it);
# extra arguments go to vermix (-turbo, -black, -sound, -fullscreen).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target vermix-render
if [ -n "${DISPLAY:-}" ]; then
    cmake --build build/release -j "$(nproc)" --target vermix
fi

mkdir -p out
build/release/src/render/vermix-render --size 1024x768 --seed 45296789 --ticks 300 --turbo \
    --out out/vermix.png --texture out/vermix-texture.png --state out/vermix-state.json
echo "rendered: $(pwd)/out/vermix.png (texture: out/vermix-texture.png, colony: out/vermix-state.json)"

if [ -n "${DISPLAY:-}" ]; then
    echo "starting vermix on $DISPLAY (a key, a button or moving the mouse ends it)"
    exec build/release/src/x11/vermix "$@"
fi
