#!/usr/bin/env bash
# Makes the release files from a build that has them all built (its target
# release_programs: vermix, vermix-render, vermix-wayland, both Windows
# savers and the cross-built Linux programs), into BUILD_DIR/dist:
#   Vermix2001-VERSION-setup.exe   the Windows installer (NSIS)
#   Vermix2001-VERSION-windows.zip both savers and README.txt
#   vermix_VERSION_ARCH.deb        the Debian package, this machine's
#                                  architecture and each cross-built one
#                                  (arm64)
#   SHA256SUMS                     the checksums of them all
# The same source gives the same bytes, wherever and whenever it is built:
# every date inside comes from SOURCE_DATE_EPOCH (the last commit's time
# unless set), and files go in in a fixed order with fixed modes.
# Usage: packaging/make-release.sh BUILD_DIR    (scripts/package.sh builds first)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
dist=$build/dist

header=$build/generated/vermix_version.h
version=$(sed -n 's/^#define VERMIX_VERSION "\(.*\)"$/\1/p' "$header")
[ -n "$version" ] || { echo "no version in $header" >&2; exit 1; }
# The maker's web address, as configured (VERMIX_WEB_ADDRESS).
web=$(sed -n 's/^#define VERMIX_WEB_ADDRESS "\(.*\)"$/\1/p' "$header")
[ -n "$web" ] || { echo "no web address in $header" >&2; exit 1; }
scr_x86=$build/win32-i686/vermix2001.scr
scr_x64=$build/win32-x86_64/vermix2001.scr
for f in "$scr_x86" "$scr_x64"; do
    [ -f "$f" ] || { echo "missing $f: build the Windows savers first" >&2; exit 1; }
done
# The architectures cross-built besides this machine's (arm64), as configured.
cross_list=$build/generated/debian-cross-architectures
[ -f "$cross_list" ] || { echo "no $cross_list: configure the build again" >&2; exit 1; }
mapfile -t cross_arches <"$cross_list"
for arch in "${cross_arches[@]}"; do
    [ -f "$build/linux-$arch/src/render/vermix-render" ] ||
        { echo "missing the $arch programs in $build/linux-$arch: build them first" >&2; exit 1; }
done
# Dates inside the files: the last commit's, so that a rebuild of the same
# source gives the same dates. A source tree without its history (an
# unpacked archive) needs SOURCE_DATE_EPOCH set to rebuild the same bytes.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct 2>/dev/null) || [ -z "$SOURCE_DATE_EPOCH" ]; then
        SOURCE_DATE_EPOCH=$(date +%s)
        echo "note: no git history and no SOURCE_DATE_EPOCH: the files are dated now, so a rebuild will differ" >&2
    fi
fi
case $SOURCE_DATE_EPOCH in
    ''|*[!0-9]*) echo "SOURCE_DATE_EPOCH must be a number of seconds, not '$SOURCE_DATE_EPOCH'" >&2; exit 1 ;;
esac
export SOURCE_DATE_EPOCH
# Nothing below may depend on where or by whom it runs.
export TZ=UTC LC_ALL=C
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$dist"
mkdir -p "$dist"

kib() { echo $(( ($(stat -c %s "$1") + 1023) / 1024 )); }
# Every file and folder under $1 dated SOURCE_DATE_EPOCH, with the modes a
# package wants whatever the umask: 0755 for folders and programs, 0644 for
# the rest.
settle() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -perm /111 -exec chmod 0755 {} +
    find "$1" -type f ! -perm /111 -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
# Windows' Notepad wants CRLF line ends.
crlf() { sed -e 's/\r$//' -e 's/$/\r/'; }

# --- Windows: the files both Windows packages hold ----------------------
# LICENSE.txt: the licence, then the parts of others linked into the savers.
win=$work/windows
mkdir -p "$win/x86" "$win/x64"
cp "$scr_x86" "$win/x86/vermix2001.scr"
cp "$scr_x64" "$win/x64/vermix2001.scr"
{ cat "$here/../LICENSE"; echo; echo; cat "$here/windows/THIRD-PARTY.txt"; } | crlf >"$win/LICENSE.txt"
sed -e "s/@VERSION@/$version/g" -e "s|@WEB_ADDRESS@|$web|g" "$here/windows/README.txt.in" | crlf >"$win/README.txt"
settle "$win"

# --- Windows: the zip ---------------------------------------------------
# -X: no extra fields (owners, exact times); the names in a fixed order.
(cd "$win" && zip -q -X -D -9 "$dist/Vermix2001-$version-windows.zip" \
     README.txt LICENSE.txt x86/vermix2001.scr x64/vermix2001.scr)

# --- Windows: the installer ------------------------------------------------
# The installer stores each file's date; the copies above carry the epoch.
makensis -V2 -NOCD \
    "-DVERSION=$version" "-DWEBSITE=$web" \
    "-DSCR_X86=$win/x86/vermix2001.scr" "-DSCR_X64=$win/x64/vermix2001.scr" "-DLICENSE_FILE=$win/LICENSE.txt" \
    "-DSIZE_X86_KB=$(kib "$scr_x86")" "-DSIZE_X64_KB=$(kib "$scr_x64")" "-DSIZE_LICENSE_KB=$(kib "$win/LICENSE.txt")" \
    "-DICON=$here/../src/win32/resources/vermix2001.ico" \
    "-DOUTFILE=$dist/Vermix2001-$version-setup.exe" \
    "$here/windows/vermix2001.nsi"

# --- Debian: the packages ------------------------------------------------
# deb ARCH TREE: vermix_VERSION_ARCH.deb from the programs built in TREE for
# the Debian architecture ARCH (this machine's own, or a cross build's, whose
# binaries the tools prefixed with its GNU type read).
deb() {
    local arch=$1 tree=$2 tools=""
    if [ "$arch" != "$(dpkg --print-architecture)" ]; then
        tools=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null)-
    fi
    local top=$work/deb-$arch
    # Staged where dpkg-shlibdeps expects a package's files: debian/PACKAGE.
    local stage=$top/debian/vermix
    DESTDIR=$stage cmake --install "$tree" --prefix /usr --strip >/dev/null
    local doc=$stage/usr/share/doc/vermix
    mkdir -p "$doc"
    sed -e "s|@WEB_ADDRESS@|$web|g" "$here/debian/copyright" >"$doc/copyright"
    sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$(date -u -R -d "@$SOURCE_DATE_EPOCH")/" \
        "$here/debian/changelog.in" | gzip -9n >"$doc/changelog.gz"
    find "$stage/usr/share/man" -type f -exec gzip -9n {} +
    # The package's programs: every ELF file it holds (the NUL bytes of the
    # other files' first four are dropped before bash would warn of them).
    local programs
    mapfile -t programs < <(cd "$top" && find debian/vermix/usr -type f | LC_ALL=C sort |
                            while read -r f; do [ "$(head -c 4 "$f" | tr -d '\0')" = $'\x7fELF' ] && echo "$f"; done)
    [ ${#programs[@]} -gt 0 ] || { echo "no programs in the $arch package" >&2; exit 1; }
    # As Debian's own packages are stripped: no compiler notes either.
    (cd "$top" && "${tools}strip" --remove-section=.comment --remove-section=.note "${programs[@]}")

    # Depends: the packages of the shared libraries the programs link
    # (dpkg-shlibdeps finds the package's root by its DEBIAN folder, and the
    # libraries of the architecture it is told).
    mkdir -p "$stage/DEBIAN"
    printf 'Source: vermix\n\nPackage: vermix\nArchitecture: any\n' >"$top/debian/control"
    local depends
    depends=$(cd "$top" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "${programs[@]}" |
              sed -n 's/^shlibs:Depends=//p')
    [ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies for $arch" >&2; exit 1; }

    (cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
    local installed_size
    installed_size=$(du -sk --apparent-size --exclude=DEBIAN "$stage" | cut -f1)
    sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
        -e "s/@DEPENDS@/$depends/" -e "s|@WEB_ADDRESS@|$web|g" "$here/debian/control.in" >"$stage/DEBIAN/control"
    settle "$stage"
    # dpkg-deb sorts the files and dates its own members from SOURCE_DATE_EPOCH.
    dpkg-deb --root-owner-group -Zxz --build "$stage" "$dist/vermix_${version}_${arch}.deb" >/dev/null
}
deb "$(dpkg --print-architecture)" "$build"
for arch in "${cross_arches[@]}"; do
    deb "$arch" "$build/linux-$arch"
done

# --- the checksums a user checks a download against --------------------
(cd "$dist" && sha256sum -- *.deb *.exe *.zip >SHA256SUMS)

echo "release files in $dist:"
(cd "$dist" && ls -l && cat SHA256SUMS)
