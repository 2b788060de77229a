#!/usr/bin/env bash
# Makes the release files from a build that has them all built (vermix,
# vermix-render and both Windows savers), into BUILD_DIR/dist:
#   Vermix2001-VERSION-setup.exe   the Windows installer (NSIS)
#   Vermix2001-VERSION-windows.zip both savers and README.txt
#   vermix_VERSION_ARCH.deb        the Debian package
# Usage: packaging/make-release.sh BUILD_DIR    (scripts/package.sh builds first)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
dist=$build/dist

version=$(sed -n 's/^#define VERMIX_VERSION "\(.*\)"$/\1/p' "$build/generated/vermix_version.h")
[ -n "$version" ] || { echo "no version in $build/generated/vermix_version.h" >&2; exit 1; }
scr_x86=$build/win32-i686/vermix2001.scr
scr_x64=$build/win32-x86_64/vermix2001.scr
for f in "$scr_x86" "$scr_x64"; do
    [ -f "$f" ] || { echo "missing $f: build the Windows savers first" >&2; exit 1; }
done
# Dates inside the files: the last commit's, so that a rebuild of the same
# source gives the same dates.
: "${SOURCE_DATE_EPOCH:=$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}"
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$dist"
mkdir -p "$dist"

kib() { echo $(( ($(stat -c %s "$1") + 1023) / 1024 )); }

# --- Windows: the zip ---------------------------------------------------
mkdir -p "$work/zip/x86" "$work/zip/x64"
cp "$scr_x86" "$work/zip/x86/vermix2001.scr"
cp "$scr_x64" "$work/zip/x64/vermix2001.scr"
# Windows' Notepad wants CRLF line ends.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$here/windows/README.txt.in" >"$work/zip/README.txt"
find "$work/zip" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$work/zip" && zip -q -X -D -9 "$dist/Vermix2001-$version-windows.zip" README.txt x86/vermix2001.scr x64/vermix2001.scr)

# --- Windows: the installer ------------------------------------------------
makensis -V2 -NOCD \
    "-DVERSION=$version" \
    "-DSCR_X86=$scr_x86" "-DSCR_X64=$scr_x64" \
    "-DSIZE_X86_KB=$(kib "$scr_x86")" "-DSIZE_X64_KB=$(kib "$scr_x64")" \
    "-DICON=$here/../src/win32/resources/vermix2001.ico" \
    "-DOUTFILE=$dist/Vermix2001-$version-setup.exe" \
    "$here/windows/vermix2001.nsi"

# --- Debian: the package ---------------------------------------------------
arch=$(dpkg --print-architecture)
# Staged where dpkg-shlibdeps expects a package's files: debian/PACKAGE.
stage=$work/deb/debian/vermix
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null
doc=$stage/usr/share/doc/vermix
mkdir -p "$doc"
cp "$here/debian/copyright" "$doc/copyright"
sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$(date -u -R -d "@$SOURCE_DATE_EPOCH")/" \
    "$here/debian/changelog.in" | gzip -9n >"$doc/changelog.gz"
find "$stage/usr/share/man" -type f -exec gzip -9n {} +
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/vermix-render" "$stage/usr/libexec/xscreensaver/vermix"

# Depends: the packages of the shared libraries the two programs link
# (dpkg-shlibdeps finds the package's root by its DEBIAN folder).
mkdir -p "$stage/DEBIAN"
printf 'Source: vermix\n\nPackage: vermix\nArchitecture: any\n' >"$work/deb/debian/control"
depends=$(cd "$work/deb" && dpkg-shlibdeps -O debian/vermix/usr/bin/vermix-render debian/vermix/usr/libexec/xscreensaver/vermix |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
installed_size=$(du -sk --apparent-size --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    -e "s/@DEPENDS@/$depends/" "$here/debian/control.in" >"$stage/DEBIAN/control"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$dist/vermix_${version}_${arch}.deb" >/dev/null

echo "release files in $dist:"
(cd "$dist" && ls -l)
