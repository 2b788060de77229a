#!/usr/bin/env bash
# vermix-render on a disk that fills up while it writes: one line on stderr,
# exit code 2, no output file (not even one that fitted, here or on another
# disk), no temporary file, and an older file of the same name left as it was. The disk is a tmpfs of
# a few pages, mounted in a mount namespace of this test's own, so nothing
# outside sees it. Where no namespace may be made (a container without the
# right), the test is skipped with a message (exit code 77).
# Usage: full_disk.sh VERMIX_RENDER
set -euo pipefail
if [ "${1:-}" != --inside ]; then
    for unshare in "unshare --user --map-root-user --mount" "unshare --mount"; do
        # shellcheck disable=SC2086
        if $unshare true 2>/dev/null; then exec $unshare bash "$0" --inside "$@"; fi
    done
    echo "SKIP: no mount namespace may be made here, so no small disk to fill"
    exit 77
fi
render=$2
work=$(mktemp -d)
trap 'umount "$work/disk" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/disk"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A background of random pixels: its frame does not compress.
convert -size 256x256 xc: -seed 1 +noise Random -depth 8 "PNG24:$work/noise.png"

# label | tmpfs options | vermix-render's arguments (DISK is the tmpfs)
cases=(
    "a frame larger than the disk|size=32k|--size 256x256 --seed 1 --background $work/noise.png --out DISK/frame.png"
    "the frame fits, the state does not|size=32k|--size 64x48 --seed 1 --ticks 100 --out DISK/frame.png --texture DISK/texture.png --state DISK/state.json"
    "the animation does not fit, the frame goes elsewhere|size=32k|--size 256x256 --seed 1 --ticks 4 --background $work/noise.png --out $work/elsewhere.png --animate DISK/run.webp"
    "no room for a new file at all|size=32k,nr_inodes=2|--size 64x48 --seed 1 --out DISK/frame.png"
)

for c in "${cases[@]}"; do
    IFS='|' read -r label options args <<<"$c"
    if ! mount -t tmpfs -o "$options" tmpfs "$work/disk" 2>"$work/mount.err"; then
        echo "SKIP: cannot mount a tmpfs here: $(cat "$work/mount.err")"
        exit 77
    fi
    # An older frame that must survive the failed run.
    echo old >"$work/disk/frame.png"
    status=0
    # shellcheck disable=SC2086
    "$render" ${args//DISK/$work/disk} 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "$label: exit status $status, not 2"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$label: stderr is not one line: $(cat "$work/err")"
    grep -q '^vermix-render: cannot write --[a-z]* .*: No space left on device$' "$work/err" ||
        fail "$label: $(cat "$work/err")"
    left=$(cd "$work/disk" && ls -A)
    [ "$left" = frame.png ] || fail "$label: files left on the disk: $left"
    [ "$(cat "$work/disk/frame.png")" = old ] || fail "$label: the older frame was changed"
    [ ! -e "$work/elsewhere.png" ] || fail "$label: the frame that fitted elsewhere was left"
    echo "ok: $label: $(cat "$work/err")"
    umount "$work/disk"
done
