#!/usr/bin/env bash
# On a machine without libpulse (hidden here from pkg-config) vermix still
# builds by default: configure says so, the program links no PulseAudio, and
# -sound runs silently with one line on stderr and the same pixels. Asked for
# with VERMIX_SOUND=ON, missing libpulse stops configure with its name.
# Usage: built_without_pulse.sh CMAKE CXX SOURCE_DIR WORK_DIR RENDER PROBE
source "$(dirname "$0")/lib.sh"
cmake=$1 cxx=$2 src=$3 work=$4 render=$5 probe=$6
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"

# Every module pkg-config knows on this machine but PulseAudio's.
pc=$X11_TMP/pkgconfig
mkdir -p "$pc"
IFS=: read -ra pc_dirs <<<"$(pkg-config --variable pc_path pkg-config)"
for dir in "${pc_dirs[@]}"; do
    for file in "$dir"/*.pc; do
        name=$(basename "$file")
        if [ -e "$file" ] && [ ! -e "$pc/$name" ] && [[ $name != libpulse* ]]; then ln -s "$file" "$pc/$name"; fi
    done
done
export PKG_CONFIG_LIBDIR=$pc
unset PKG_CONFIG_PATH
pkg-config --exists libwebpmux || fail "the other modules should stay visible"
! pkg-config --exists libpulse-simple || fail "libpulse-simple is still visible"

options=(-DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug
         -DVERMIX_TESTS=OFF -DVERMIX_WINDOWS=OFF -DVERMIX_BENCHMARKS=OFF)

if "$cmake" -S "$src" -B "$X11_TMP/required" "${options[@]}" -DVERMIX_SOUND=ON >"$X11_TMP/required.log" 2>&1; then
    fail "VERMIX_SOUND=ON configured without libpulse"
fi
grep -q "VERMIX_SOUND=ON needs libpulse-simple" "$X11_TMP/required.log" ||
    fail "VERMIX_SOUND=ON without libpulse: $(tail -n 20 "$X11_TMP/required.log")"

# The build directory is kept between runs, so that a second run only
# builds again what changed.
"$cmake" -S "$src" -B "$work" "${options[@]}" -DVERMIX_SOUND=AUTO >"$X11_TMP/configure.log" ||
    fail "configure: $(tail -n 20 "$X11_TMP/configure.log")"
grep -Eq "^-- +PulseAudio +missing +-sound runs silently" "$X11_TMP/configure.log" ||
    fail "configure did not report PulseAudio missing: $(grep -A12 'Optional pieces' "$X11_TMP/configure.log")"
"$cmake" --build "$work" --target vermix -j "$(nproc)" >"$X11_TMP/build.log" 2>&1 ||
    fail "build: $(tail -n 30 "$X11_TMP/build.log")"
vermix=$work/src/x11/vermix
if readelf -d "$vermix" | grep -i pulse; then fail "vermix links PulseAudio"; fi

# The one line, while it keeps drawing.
start_xvfb 320x240
"$vermix" -geometry 160x120+0+0 -sound -turbo -seed 5 2>"$X11_TMP/err" &
X11_PIDS+=($!)
for i in $(seq 300); do [ -s "$X11_TMP/err" ] && break; sleep 0.1; done
sleep 0.5
kill -0 "${X11_PIDS[-1]}" 2>/dev/null || fail "vermix ended: $(cat "$X11_TMP/err")"
[ "$(cat "$X11_TMP/err")" = "vermix: sound is not built into this program (built without PulseAudio); running without sound" ] ||
    fail "stderr: $(cat "$X11_TMP/err")"

# The same pixels as the renderer's with sound on.
bash "$here/render_match.sh" "$vermix" "$render" "$probe" window 86399999 320x240 120 -sound -turbo
echo "ok: vermix built without libpulse runs silently"
