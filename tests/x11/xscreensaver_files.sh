#!/usr/bin/env bash
# The XScreenSaver side: every option that vermix.xml hands the hack is one
# vermix accepts; installed with --prefix /usr, the hack and its settings
# file are where Debian's XScreenSaver looks for them; under any other
# prefix everything stays under that prefix.
# Usage: xscreensaver_files.sh VERMIX VERMIX_XML BUILD_DIR
set -euo pipefail
vermix=$1 xml=$2 build=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' "$xml"
grep -q '<screensaver name="vermix"' "$xml" || { echo "FAIL: not the vermix settings" >&2; exit 1; }

# Each arg / arg-set, with a slider's "%" replaced by its default.
options=$(python3 - "$xml" <<'PY'
import sys, xml.dom.minidom as m
doc = m.parse(sys.argv[1])
for node in doc.getElementsByTagName("*"):
    for attr in ("arg", "arg-set", "arg-unset"):
        value = node.getAttribute(attr)
        if value:
            print(value.replace("%", node.getAttribute("default") or "0"))
PY
)
[ -n "$options" ] || { echo "FAIL: no options found" >&2; exit 1; }
while read -r option; do
    # shellcheck disable=SC2086
    "$vermix" $option --help >/dev/null 2>"$tmp/err" || { echo "FAIL: vermix refuses \"$option\": $(cat "$tmp/err")" >&2; exit 1; }
    echo "ok: $option"
done <<<"$options"

# With --prefix /usr: where Debian's XScreenSaver finds the hack and its
# settings file.
DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >/dev/null
test -x "$tmp/stage/usr/libexec/xscreensaver/vermix" || { echo "FAIL: no hack installed" >&2; exit 1; }
cmp -s "$xml" "$tmp/stage/usr/share/xscreensaver/config/vermix.xml" || { echo "FAIL: no settings file installed" >&2; exit 1; }
echo "ok: installed into /usr/libexec/xscreensaver and /usr/share/xscreensaver/config"

# Any other prefix, without root: everything lands under it, in the GNU
# layout, and nowhere else.
cmake --install "$build" --prefix "$tmp/local" >/dev/null
for f in bin/vermix-render libexec/xscreensaver/vermix share/xscreensaver/config/vermix.xml \
         share/man/man1/vermix-render.1 share/man/man6/vermix.6; do
    test -f "$tmp/local/$f" || { echo "FAIL: no $f under the prefix" >&2; exit 1; }
done
outside=$(grep -v "^$tmp/local/" "$build/install_manifest.txt" || true)
[ -z "$outside" ] || { echo "FAIL: installed outside the prefix: $outside" >&2; exit 1; }
"$tmp/local/libexec/xscreensaver/vermix" --version >/dev/null || { echo "FAIL: the installed hack does not run" >&2; exit 1; }
echo "ok: --prefix $tmp/local holds all $(grep -c "" "$build/install_manifest.txt") files"
