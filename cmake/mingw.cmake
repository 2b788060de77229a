# Cross build for Windows with mingw-w64. The per-architecture toolchain
# files set VERMIX_MINGW_ARCH (i686 or x86_64) and include this one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VERMIX_MINGW_ARCH})

set(CMAKE_C_COMPILER ${VERMIX_MINGW_ARCH}-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER ${VERMIX_MINGW_ARCH}-w64-mingw32-g++)
set(CMAKE_RC_COMPILER ${VERMIX_MINGW_ARCH}-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VERMIX_MINGW_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# No link time in the PE header: two builds of the same source give the
# same bytes, so anyone can check a release file against a rebuild.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
