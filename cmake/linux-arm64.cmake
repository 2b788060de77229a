# Cross build for 64-bit ARM Linux (Debian's arm64: Raspberry Pi OS and the
# other Debian-based boards) with Debian's own cross tools: the compilers of
# crossbuild-essential-arm64 and the arm64 -dev packages installed beside the
# native ones through dpkg multiarch (dpkg --add-architecture arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# The Debian architecture the programs are for: dpkg-buildflags and the
# package take it from here.
set(VERMIX_DEBIAN_ARCH arm64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch: the arm64 libraries live in /usr/lib/aarch64-linux-gnu beside
# the native ones and share /usr/include, so the search keeps the host's
# prefixes and takes the arm64 folder under each.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config for arm64 (pkgconf:arm64): the arm64 .pc files, then the
# architecture-independent ones in /usr/share/pkgconfig.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The arm64 programs run here under user-mode emulation (qemu-user-static):
# the build-time helper that writes the manual pages and vermix.xml, and the
# tests. The arm64 loader and libraries are found where multiarch put them.
find_program(VERMIX_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VERMIX_QEMU_AARCH64})
