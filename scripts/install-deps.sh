#!/usr/bin/env bash
# Installs what a job of Vermix2001's needs on Debian. Idempotent: when
# everything is there already it only checks and returns.
#
# Usage: scripts/install-deps.sh [JOB...]
#   run      build vermix-render and vermix (scripts/run.sh)
#   package  build both savers, vermix and vermix-wayland (for this machine
#            and, cross-built, for arm64) and make the release files
#            (scripts/package.sh)
#   web      build the web site (scripts/site.sh)
#   test     build everything and run every test, the release files' tests
#            too (scripts/test.sh)
# With no job: all of them.
set -euo pipefail

# Configuring the tree: the renderer is always built, and the unit tests are
# on unless VERMIX_TESTS=OFF.
configure=(
  cmake make g++ pkg-config
  libpng-dev nlohmann-json3-dev libwebp-dev
  libgtest-dev libgmock-dev
)
# vermix, with its sound.
x11=(libx11-dev libxext-dev libpulse-dev)
# vermix-wayland: the client library and the protocol files it is built from
# (KDE's for its idle source on sway), and GLib with gdk-pixbuf for its
# pictures and idle time on KDE Plasma and GNOME.
wayland=(libwayland-dev wayland-protocols librust-wayland-protocols-dev plasma-wayland-protocols
         libglib2.0-dev libgdk-pixbuf-2.0-dev)
# Both Windows savers.
windows=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64 python3)
# The release files: the installer, the zip and the Debian packages, whose
# programs take Debian's hardening flags (dpkg-buildflags).
release=(nsis zip dpkg-dev)
# The web site: the core compiled to WebAssembly.
web=(emscripten python3)
# The arm64 package: Debian's cross compiler, pkg-config for arm64 and the
# arm64 libraries beside the native ones (dpkg multiarch), and qemu, which
# runs the arm64 helper that writes the manual pages (and the tests).
arm64=(
  crossbuild-essential-arm64 qemu-user-static pkgconf:arm64
  libpng-dev:arm64 libwebp-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libpulse-dev:arm64 libwayland-dev:arm64
  libglib2.0-dev:arm64 libgdk-pixbuf-2.0-dev:arm64
)
# The rest of the test command: the sanitizer and fuzz builds, the
# benchmarks, the Wine, X11, Wayland and browser end-to-end tests, the release
# files used as a user would and the arm64 unit tests; the measuring scripts
# (time: peak memory; the arm64 benchmark) and the check that the end-to-end
# tests hold on a busy machine (stress-ng).
tests=(
  clang libclang-rt-14-dev libbenchmark-dev
  wine wine64 wine32:i386
  xvfb xdotool x11-utils imagemagick icoutils sox
  xserver-xorg-core xserver-xorg-video-dummy libxfixes-dev
  devscripts lintian desktop-file-utils xscreensaver x11-xserver-utils
  sway swaybg grim wtype weston
  mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
  kwin-wayland libkf5service-bin python3-gi dbus gsettings-desktop-schemas
  chromium
  time stress-ng
  libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64
)

[ $# -eq 0 ] && set -- run package web test
packages=()
for job in "$@"; do
  case $job in
    run) packages+=("${configure[@]}" "${x11[@]}") ;;
    package) packages+=("${configure[@]}" "${x11[@]}" "${wayland[@]}" "${windows[@]}" "${release[@]}" "${arm64[@]}") ;;
    web) packages+=(cmake make "${web[@]}") ;;
    test) packages+=("${configure[@]}" "${x11[@]}" "${wayland[@]}" "${windows[@]}" "${release[@]}" "${arm64[@]}"
                     "${web[@]}" "${tests[@]}") ;;
    *) echo "install-deps.sh: unknown job '$job' (run, package, web or test)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# Packages of another architecture come through dpkg multiarch: Wine's
# 32-bit half (i386) and the arm64 libraries.
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
  dpkg --print-foreign-architectures | grep -qx "$arch" || $SUDO dpkg --add-architecture "$arch"
done
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
