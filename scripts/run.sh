#!/usr/bin/env bash
# The main job: installs what is needed, builds vermix-render (Release) and
# renders a picture of the colony after 300 ticks on a 1024x768 black screen.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target vermix-render

mkdir -p out
build/release/src/render/vermix-render --size 1024x768 --seed 45296789 --ticks 300 --turbo \
    --out out/vermix.png --texture out/vermix-texture.png --state out/vermix-state.json
echo "rendered: $(pwd)/out/vermix.png (texture: out/vermix-texture.png, colony: out/vermix-state.json)"
