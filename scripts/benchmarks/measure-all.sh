#!/usr/bin/env bash
# Every measured figure the docs quote, measured again in one run on this
# machine, one command after another in a fixed order, into one plain report,
# BUILD/measure/report.txt (each command's whole output beside it in
# BUILD/measure/SECTION.log), and the page of figures written from it,
# BUILD/measure/measured.md (scripts/benchmarks/measured-page.py fills the
# template docs/measured.md.in from the report).
#
#   scripts/benchmarks/measure-all.sh [--quick] [--fuzz] [--hardening]
#                                     [--only S,S...] [--skip S,S...] [--build DIR]
#   scripts/benchmarks/measure-all.sh --page-from REPORT
#
# --page-from measures nothing: it writes docs/measured.md again from a kept
# report (docs/measured-DATE.txt, the published run's).
#
# Sections, in the order they run (one per table of docs/measured.md):
#   core        the core benchmark (vermix_bench, 15 repetitions)
#   render      vermix-render's peak memory, the animation at the top of README
#   x11         vermix under X11 (x11-cpu.sh 30)
#   wine-cpu    the Windows saver beside vermix (measure_cpu.py --side-by-side, 60 s)
#   display-off the saver with the display on and off, both builds (measure_cpu.py --display-off, 60 s)
#   soak        100 starts and stops and 30 s of Turbo, both builds (ctest -L soak)
#   turbo-soak  the hour-long Turbo runs: vermix, saver x86_64, saver i686 (turbo-soak.py, the three
#               at the same time, one hour)
#   wayland     vermix-wayland beside vermix (wayland-cpu.sh 60)
#   desktops    vermix-wayland under Mutter and under KWin beside vermix (desktops-cpu.sh 60)
#   web         the web page's Turbo tick in Chromium beside the native one, and
#               the site's size (web-tick.py, 10 rounds)
#   latency     how soon each saver answers: monitors, the display back, input (latency.sh 10)
#   release     package.sh, the installer's sizes, the release file tests' times (ctest -L package)
#   arm64       the core's Turbo tick natively and, emulated, the arm64 build's under qemu (arm64-tick.sh)
#   hardening   the core's tick with and without the hardening flags (only with --hardening)
#   fuzz        the long fuzz runs (scripts/fuzz.sh, up to 30 minutes a target; only with --fuzz)
#
# The full run takes some 1 h 40 min (92 min on the 2-core build machine
# before the desktops section, which adds some 7), one hour of it the
# hour-long Turbo runs (--skip turbo-soak leaves them out); --fuzz adds up
# to 3.5 h more.
# Measure on a quiet machine: the report gives the load average at the start
# and the end, and other work on the cores roughly doubles the times.
#
# --quick shortens every span (3 s instead of 60, 3 repetitions instead of
# 15, 5 starts and stops, half a minute of soak) so that the whole script can
# be checked in about 18 minutes; its figures are not the published ones.
# Most of that is the colony vermix-wayland is measured at, grown twice
# (the wayland and desktops sections), which still takes some 5 minutes of
# Turbo each time.
#
# Builds nothing of its own: build the Release tree first, everything in it
# (the savers' test programs and the release files' tests too):
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release -j2
# (or scripts/test.sh, which does that). scripts/package.sh, which the release
# section runs, only checks that the packaged programs are up to date, and
# --fuzz and --hardening build the fuzz targets and the benchmark without the
# hardening flags in trees of their own; the arm64 section builds the
# benchmark in the Release tree's arm64 tree (linux-arm64). Needs what scripts/install-deps.sh
# test installs; run as root (the Wayland compositor runs as a user the
# tests make). Exit code 1 when any command failed; the report says which.
set -uo pipefail
# Read whole before it runs: a checkout or an edit during a run of hours
# cannot change the script under it.
{
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$PWD
cd "$root" || exit 2

build=$root/build/release
quick=0 fuzz=0 hardening=0 only="" skip=""
usage() { sed -n '2,/^set -uo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case $1 in
        --quick) quick=1; shift ;;
        --fuzz) fuzz=1; shift ;;
        --hardening) hardening=1; shift ;;
        --only) only=${2:?--only takes section names}; shift 2 ;;
        --skip) skip=${2:?--skip takes section names}; shift 2 ;;
        --build) build=$(cd "${2:?--build takes a folder}" && pwd) || exit 2; shift 2 ;;
        --page-from) report=$(cd "$here" && realpath -e "${2:?--page-from takes a report}") || exit 2
            exec python3 scripts/benchmarks/measured-page.py "$report" docs/measured.md ;;
        -h|--help) usage; exit 0 ;;
        *) echo "measure-all.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
    esac
done
sections=(core render x11 wine-cpu display-off soak turbo-soak wayland desktops web latency release arm64 hardening fuzz)
for name in ${only//,/ } ${skip//,/ }; do
    [[ " ${sections[*]} " == *" $name "* ]] || { echo "measure-all.sh: no section '$name' (${sections[*]})" >&2; exit 2; }
done

# The spans: the full run's, as the published tables were measured, or short ones.
if [ $quick -eq 1 ]; then
    bench_reps=3 x11_span=3 wine_span=3 wine_grow=0.1 off_grow=0.05 soak_cycles=5 soak_turbo=8
    tsoak=(--minutes 0.5 --sample 5 --whole-after 0.2) wayland_span=3 fuzz_args=(--seconds 3 --fresh)
    hard_rounds=1 hard_reps=3 web_rounds=1 arm64_rounds=1 arm64_reps=3 latency_times=2
else
    bench_reps=15 x11_span=30 wine_span=60 wine_grow="" off_grow="" soak_cycles=100 soak_turbo=30
    tsoak=() wayland_span=60 fuzz_args=() hard_rounds=3 hard_reps=5 web_rounds=10 arm64_rounds=3 arm64_reps=5
    latency_times=10
fi

out=$build/measure
mkdir -p "$out"
report=$out/report.txt
failed=()
started=$(date +%s)

say() { printf '%s\n' "$*" >>"$report"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
elapsed() { local s=$(( $(date +%s) - $1 )); printf '%d min %02d s' $((s / 60)) $((s % 60)); }

wanted() {
    case $1 in
        hardening) [ $hardening -eq 1 ] || [[ ",$only," == *",$1,"* ]] || return 1 ;;
        fuzz) [ $fuzz -eq 1 ] || [[ ",$only," == *",$1,"* ]] || return 1 ;;
    esac
    [ -z "$only" ] || [[ ",$only," == *",$1,"* ]] || return 1
    [[ ",$skip," != *",$1,"* ]]
}

# run SECTION LIMIT_SECONDS COMMAND...: runs one measuring command, its whole
# output into SECTION.log; a command that fails or overruns its limit (it is
# interrupted, so that it cleans up after itself) marks the section failed.
run() {
    local section=$1 limit=$2; shift 2
    local log=$out/$section.log t0 status shown
    t0=$(date +%s)
    shown=$(printf '%q ' "$@"); shown=${shown//$root\//}
    printf '\n$ %s\n' "$shown" >>"$log"
    timeout -s INT -k 60 "$limit" "$@" >>"$log" 2>&1
    status=$?
    say "\$ $shown ($(elapsed "$t0"))"
    if [ $status -eq 124 ]; then
        say "  TIMED OUT after $limit s"
    elif [ $status -ne 0 ]; then
        say "  FAILED, exit code $status"
    fi
    [ $status -eq 0 ] || [[ " ${failed[*]} " == *" $section "* ]] || failed+=("$section")
    return $status
}

# lines SECTION PATTERN: the lines of the section's log that hold its figures
# (not the commands, which the report gives already).
lines() { grep -E "$2" "$out/$1.log" | grep -v '^\$ ' | sed 's/^/  /' >>"$report" || true; }

begin() {
    section=$1
    : >"$out/$1.log"
    echo "== $1: $2" >&2
    say ""
    say "== $1: $2"
}

# need FILE...: each file the section's commands take from the build.
need() {
    local f missing=0
    for f in "$@"; do
        [ -e "$f" ] || { say "  missing $f: build the Release tree first (see the top of this script)"; missing=1; }
    done
    [ $missing -eq 0 ] || failed+=("$section")
    return $missing
}

vermix=$build/src/x11/vermix
render=$build/src/render/vermix-render
wayland=$build/src/wayland/vermix-wayland
bench=$build/bench/vermix_bench
scr_x64=$build/win32-x86_64/vermix2001.scr
scr_x86=$build/win32-i686/vermix2001.scr

: >"$report"
say "Vermix2001: measured figures, $( [ $quick -eq 1 ] && echo "QUICK run (short spans: not the published figures)" || echo "full run")"
say "Date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
say "Commit:   $(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)"
say "CPU:      $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
say "Memory:   $(awk '/^MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo)"
say "System:   $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
say "Wine:     $(wine --version 2>/dev/null || echo none)"
say "Build:    $build ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null),\
 hardening $(sed -n 's/^VERMIX_HARDENING:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null))"
say "Load average at the start: $(load)"

if wanted core; then
    begin core "the core benchmark (Release, one thread, medians of $bench_reps repetitions)"
    need "$bench" &&
        run core 1800 "$bench" --benchmark_repetitions=$bench_reps --benchmark_report_aggregates_only=true
    lines core '^(Benchmark|BM_.*_(median|cv))'
fi

if wanted render; then
    begin render "vermix-render's peak memory (maximum resident set size) and README's animation"
    if need "$render"; then
        tmp=$out/render
        mkdir -p "$tmp"
        peak() {  # peak WHAT ARGS...: the run's peak memory and time
            run render 900 /usr/bin/time -o "$tmp/time" -f "%M kB peak, %e s" "$render" "${@:2}" &&
                echo "$1: $(cat "$tmp/time")" >>"$out/render.log"
        }
        peak "1920x1080, 100 ticks, --texture and --state" --size 1920x1080 --seed 45296789 --ticks 100 \
            --out "$tmp/frame.png" --texture "$tmp/texture.png" --state "$tmp/state.json"
        peak "1920x1080, 20000 Turbo ticks (full trails)" --size 1920x1080 --seed 45296789 --ticks 20000 --turbo \
            --out "$tmp/frame.png" --texture "$tmp/texture.png" --state "$tmp/state.json"
        peak "README's animation, 1024x768, 250 Turbo ticks" --size 1024x768 --seed 45296789 --ticks 250 --turbo \
            --background docs/desktop-1024x768.png --out "$tmp/last.png" --animate "$tmp/animation.webp" &&
            { bytes=$(stat -c %s "$tmp/animation.webp")
              echo "the animation: $(( (bytes + 500) / 1000 )) kB ($bytes bytes), $(cmp -s "$tmp/animation.webp" \
                  docs/vermix-turbo-1024x768.webp && echo "the same bytes as" || echo "NOT the same as") README's"
            } >>"$out/render.log"
        lines render 'kB peak|the animation:'
    fi
fi

if wanted x11; then
    begin x11 "vermix under X11 (Xvfb 1024x768x24, share of one core over $x11_span s)"
    need "$vermix" "$render" && run x11 3600 bash scripts/benchmarks/x11-cpu.sh "$x11_span"
    lines x11 '^(run|vermix|   per tick|popsquares|slidescreen)'
fi

if wanted wine-cpu; then
    begin wine-cpu "the Windows saver (x86_64) under Wine beside vermix, Turbo, 512 crawlers, $wine_span s"
    need "$scr_x64" "$vermix" &&
        run wine-cpu 3600 python3 tests/win32/measure_cpu.py --bin "$build/win32-x86_64" --vermix "$vermix" \
            --side-by-side --span "$wine_span" ${wine_grow:+--grow-minutes $wine_grow}
    lines wine-cpu '^(Turbo|  +program|vermix -turbo -root,|vermix2001.scr /s under)'
fi

if wanted display-off; then
    begin display-off "the saver with the display on, then reported off, $wine_span s each"
    for arch in x86_64 i686; do
        need "$build/win32-$arch/vermix2001.scr" &&
            run display-off 1800 python3 tests/win32/measure_cpu.py --display-off --arch $arch \
                --bin "$build/win32-$arch" --span "$wine_span" ${off_grow:+--grow-minutes $off_grow}
    done
    lines display-off '^(Turbo|  |display)'
fi

if wanted soak; then
    begin soak "$soak_cycles starts and stops and $soak_turbo s of Turbo under Wine, each build"
    if [ $quick -eq 1 ]; then
        for arch in i686 x86_64; do
            need "$build/win32-$arch/vermix2001.scr" &&
                run soak 900 python3 tests/win32/soak_test.py --arch $arch --bin "$build/win32-$arch" \
                    --cycles $soak_cycles --turbo-seconds $soak_turbo --artifacts "$out/soak-artifacts"
        done
    else
        run soak 1800 ctest --test-dir "$build" -L soak -V
    fi
    lines soak '(ok|FAIL) +soak'
fi

if wanted turbo-soak; then
    begin turbo-soak "Turbo at 1024x768 for ${tsoak[1]:-60} minutes, the three at once: resident memory and CPU per tick"
    need "$vermix" "$scr_x64" "$scr_x86" &&
        run turbo-soak 5400 python3 scripts/benchmarks/turbo-soak.py --build "$build" "${tsoak[@]}" --together \
            vermix saver-x86_64 saver-i686
    lines turbo-soak '^== |min of Turbo|ended before|failed:'
fi

if wanted wayland; then
    begin wayland "vermix-wayland beside vermix, Turbo, 512 crawlers, $wayland_span s"
    need "$vermix" "$wayland" "$render" &&
        VERMIX="$vermix" VERMIX_WAYLAND="$wayland" VERMIX_RENDER="$render" \
            run wayland 1800 bash scripts/benchmarks/wayland-cpu.sh "$wayland_span"
    lines wayland '^(Turbo|  |vermix|second|ticks)'
fi

if wanted desktops; then
    begin desktops "vermix-wayland under Mutter and KWin beside vermix, Turbo, 512 crawlers, $wayland_span s"
    need "$vermix" "$wayland" "$render" &&
        VERMIX="$vermix" VERMIX_WAYLAND="$wayland" VERMIX_RENDER="$render" \
            run desktops 1800 bash scripts/benchmarks/desktops-cpu.sh "$wayland_span"
    lines desktops '^(Turbo|  |vermix|ticks|versions)'
fi

if wanted web; then
    begin web "the web page's Turbo tick in Chromium beside vermix_bench's, in turns; the site's size"
    need "$bench" "$build/web/bench/web_tick.html" "$build/web/site/index.html" &&
        run web 1800 python3 scripts/benchmarks/web-tick.py --no-build --native "$build" --web "$build/web" \
            --rounds "$web_rounds"
    lines web '^(A Turbo|  |The site|load)'
fi

if wanted latency; then
    begin latency "how soon each saver answers, $latency_times times each: median, longest, target"
    need "$vermix" "$wayland" "$scr_x64" "$scr_x86" &&
        VERMIX_BUILD="$build" run latency 1800 bash scripts/benchmarks/latency.sh "$latency_times"
    lines latency ': median '
fi

if wanted release; then
    begin release "the release files: making them, the installer's sizes, the tests' times"
    if [ "$build" != "$root/build/release" ]; then
        say "  scripts/package.sh makes the files in build/release only: left out for $build"
        failed+=(release)
    elif run release 1800 bash scripts/package.sh; then
        kib() { echo $(( ($(stat -c %s "$1") + 1023) / 1024 )); }
        license=$(mktemp)
        python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("LICENSE.txt"))' \
            "$build"/dist/Vermix2001-*-windows.zip >"$license"
        x64=$(kib "$scr_x64") x86=$(kib "$scr_x86") lic=$(kib "$license")
        rm -f "$license"
        mb() { awk -v k="$1" 'BEGIN {printf "%.2f MiB", k / 1024}'; }
        say "  the installer's components page: 64-bit Windows $((x64 + x86 + lic)) KiB, $(mb $((x64 + x86 + lic)))"
        say "    (both savers and the licence); 32-bit Windows $((x86 + lic)) KiB (the savers: x86_64 $x64 KiB,"
        say "    i686 $x86 KiB; the licence $lic KiB); Add/Remove Programs: EstimatedSize below, from the installer tests"
        # The tests' times; the quick run leaves out the installer and
        # rebuild tests, some 5 minutes of Wine and compiling.
        filter=()
        [ $quick -eq 1 ] && filter=(-R 'package_make_release_files|package_windows_zip')
        run release 1800 ctest --test-dir "$build" -L package -j2 -V "${filter[@]}"
        lines release 'Test +#[0-9]+:|Total Test time|EstimatedSize|rebuilt in another folder'
        [ $quick -eq 1 ] && say "  (--quick: the installer tests and package_reproducible left out)"
    fi
fi

if wanted arm64; then
    begin arm64 "the core's Turbo tick natively and in the arm64 build under qemu (emulated), alternating runs"
    need "$bench" "$build/linux-arm64/CMakeCache.txt" &&
        run arm64 1800 bash scripts/benchmarks/arm64-tick.sh --build "$build" --rounds $arm64_rounds \
            --repetitions $arm64_reps
    lines arm64 '^(native|arm64|round|Turbo tick)'
fi

if wanted hardening; then
    begin hardening "one Turbo tick with and without the hardening flags, alternating runs"
    plain=$build-no-hardening
    if need "$bench" &&
        run hardening 1800 cmake -S "$root" -B "$plain" -DCMAKE_BUILD_TYPE=Release -DVERMIX_HARDENING=OFF \
            -DVERMIX_WINDOWS=OFF -DVERMIX_TESTS=OFF &&
        run hardening 1800 cmake --build "$plain" --target vermix_bench -j "$(nproc)"; then
        # That the two differ as meant: the one with stack protection, the other without.
        for tree in "$build" "$plain"; do
            echo "${tree#"$root"/}/bench/vermix_bench: $(hardening-check "$tree/bench/vermix_bench" 2>&1 |
                grep -E 'Stack protected|Read-only' | sed 's/^ *//' | paste -sd ',' | sed 's/,/, /g')" \
                >>"$out/hardening.log"
        done
        for round in $(seq $hard_rounds); do
            for tree in "$build" "$plain"; do
                echo "round $round, ${tree#"$root"/}:" >>"$out/hardening.log"
                run hardening 900 "$tree/bench/vermix_bench" --benchmark_filter=TurboTick \
                    --benchmark_repetitions=$hard_reps --benchmark_report_aggregates_only=true
            done
        done
        lines hardening '^round|_median|vermix_bench: '
    fi
fi

if wanted fuzz; then
    begin fuzz "the fuzz targets, each until 10^7 inputs or 30 minutes"
    run fuzz 18000 bash scripts/fuzz.sh "${fuzz_args[@]}"
    lines fuzz '^(target|[a-z_]+ +[0-9?])'
fi

say ""
say "Load average at the end: $(load)"
say "The whole run took $(elapsed "$started")."
if [ ${#failed[@]} -gt 0 ]; then
    say "FAILED: ${failed[*]} (see their logs in $out)"
fi
cat "$report"
echo "report: $report" >&2
if python3 scripts/benchmarks/measured-page.py "$report" "$out/measured.md"; then
    echo "page:   $out/measured.md (to publish it: --page-from, see docs/measured.md)" >&2
else
    failed+=(page)
fi
[ ${#failed[@]} -eq 0 ]
exit
}
