#!/usr/bin/env bash
# Builds the web site into build/site/: the home page with the saver
# running in it (the core compiled to WebAssembly with Debian's Emscripten),
# a folder of static files that works from any static host and opened from
# disk. Installs what it needs first. The release files of
# scripts/package.sh, where build/release/dist/ holds them, are checked
# against their SHA256SUMS, copied beside the page and listed on it.
#
#   scripts/site.sh [--release DIR] [--out DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=$root/build/release/dist
release_given=0
out=$root/build/site
while [ $# -gt 0 ]; do
    case $1 in
        --release|--out)
            [ $# -ge 2 ] || { echo "site.sh: $1 needs a folder" >&2; exit 2; }
            if [ "$1" = --release ]; then release=$(realpath -m "$2"); release_given=1; else out=$(realpath -m "$2"); fi
            shift 2 ;;
        -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "site.sh: unknown argument '$1' (--release DIR, --out DIR)" >&2; exit 2 ;;
    esac
done

if [ $release_given -eq 1 ] && [ ! -f "$release/SHA256SUMS" ]; then
    echo "site.sh: no SHA256SUMS in $release: not a folder of release files" >&2
    exit 2
fi

bash "$root/scripts/install-deps.sh" web
# Debian's Emscripten runs Node.js, which finds Debian's modules only so.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$root" -B "$root/build/web" -DCMAKE_BUILD_TYPE=Release \
    -DVERMIX_SITE_DIR="$out" -DVERMIX_RELEASE_DIR="$release"
cmake --build "$root/build/web" -j "$(nproc)" --target site

echo "the site, in $out:"
(cd "$out" && ls -l --time-style=+ -- * | awk '{ printf "  %9d  %s\n", $5, $NF }')
if [ -f "$out/SHA256SUMS" ]; then
    echo "with the release files of $release"
else
    echo "without release files (none in $release: make them with scripts/package.sh)"
fi
echo "open $out/index.html in a browser, or serve the folder"
