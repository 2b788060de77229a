#!/usr/bin/env bash
# On a machine with the Wayland libraries but without X11's (hidden here
# from CMake), vermix-wayland still builds: configure says vermix is left out
# and vermix-wayland built, no X11 header is read to build it, it links no
# X11 library, and its command line works.
# Usage: built_without_x11.sh CMAKE GENERATOR CXX SOURCE_DIR WORK_DIR VERSION
set -u
cmake=$1 generator=$2 cxx=$3 src=$4 work=$5 version=$6
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work"
log=$work/configure.log

# The build folder is kept between runs, so that a second run only builds
# again what changed.
"$cmake" -S "$src" -B "$work/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON \
    -DVERMIX_TESTS=OFF -DVERMIX_WINDOWS=OFF -DVERMIX_BENCHMARKS=OFF \
    -DVERMIX_WAYLAND=ON >"$log" 2>&1 || fail "configure: $(tail -n 20 "$log")"
report=$(sed -n '/Optional pieces:/,$p' "$log")
grep -Eq -- "-- +X11 +missing +no vermix " <<<"$report" || fail "configure did not report X11 missing: $report"
grep -Eq -- "-- +Wayland +found +vermix-wayland" <<<"$report" || fail "configure did not report vermix-wayland: $report"

"$cmake" --build "$work/build" --target vermix-wayland >"$work/build.log" 2>&1 ||
    fail "build: $(tail -n 30 "$work/build.log")"
[ ! -e "$work/build/src/x11" ] || fail "the X11 front end was configured"
# The headers every file of the build reads: each compile command again,
# with the compiler listing them instead of compiling.
x11_headers=$(python3 - "$work/build/compile_commands.json" <<'PY'
import json, shlex, subprocess, sys
for entry in json.load(open(sys.argv[1])):
    words = entry.get("arguments") or shlex.split(entry["command"])
    # Without its output and its own dependency file: the list goes to stdout.
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD"):
            kept.append(word)
    listed = subprocess.run(kept + ["-M"], cwd=entry["directory"], capture_output=True, text=True, check=True)
    print("\n".join(w for w in listed.stdout.split() if "/X11/" in w))
PY
) || fail "listing the headers read"
x11_headers=$(grep . <<<"$x11_headers" | sort -u)
[ -z "$x11_headers" ] || fail "X11 headers read: $x11_headers"
program=$work/build/src/wayland/vermix-wayland
if readelf -d "$program" | grep -Ei 'NEEDED.*(libX|libxcb)'; then fail "vermix-wayland links an X11 library"; fi
test -s "$work/build/man/vermix-wayland.6" || fail "no manual page made"

bash "$here/command_line.sh" "$program" "$version" || fail "the command line"
echo "ok: vermix-wayland built and runs without the X11 libraries"
