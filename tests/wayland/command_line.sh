#!/usr/bin/env bash
# The command line without a compositor: the version, an unknown option,
# no Wayland session at all, and -idle without any idle source, each with
# its exit status and message.
#   command_line.sh VERMIX_WAYLAND VERSION
set -u
vermix=$1 version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$("$vermix" -version)" = "vermix-wayland $version" ] || fail "-version"
"$vermix" --help | grep -q "^  -seed MS " || fail "--help lists no -seed"

status=0
"$vermix" -root 2>"$tmp/err" || status=$?
[ $status -eq 1 ] || fail "an option of vermix only: status $status"
head -n1 "$tmp/err" | grep -q 'unknown option "-root"' || fail "no message for -root"
grep -q "^usage: vermix-wayland" "$tmp/err" || fail "no usage after an unknown option"

# No compositor to talk to: an empty runtime folder and no display named.
mkdir -m 700 "$tmp/run"
status=0
env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$tmp/run" "$vermix" 2>"$tmp/err" || status=$?
[ $status -eq 1 ] || fail "no session: status $status"
[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "^vermix-wayland: not a Wayland session" "$tmp/err" ||
    fail "no session: $(cat "$tmp/err")"
# -idle with no idle source at all (no compositor, no session bus): one
# line, status 1.
status=0
env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$tmp/run" \
    "$vermix" -idle 5 2>"$tmp/err" || status=$?
[ $status -eq 1 ] || fail "-idle without a source: status $status"
[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "^vermix-wayland: no idle source for -idle: " "$tmp/err" ||
    fail "-idle without a source: $(cat "$tmp/err")"
echo ok
