#!/usr/bin/env bash
# Installs what building and testing Vermix2001 needs on Debian. Idempotent:
# when everything is there already it only checks and returns.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev nlohmann-json3-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
  wine wine64 wine32:i386
  xvfb xdotool x11-utils imagemagick icoutils sox python3
  xserver-xorg-core xserver-xorg-video-dummy
  libx11-dev libxext-dev libxfixes-dev libpulse-dev
  libwebp-dev
  nsis zip dpkg-dev devscripts lintian xscreensaver x11-xserver-utils
  libwayland-dev wayland-protocols librust-wayland-protocols-dev
  sway swaybg grim wtype weston
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
