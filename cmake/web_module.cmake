# What the WebAssembly build adds to every target. The core is compiled
# from the same sources with the same warnings; only the code generation is
# the browser's.

# Debian's Emscripten runs its JavaScript optimiser with Node.js, which does
# not look in Debian's module folder by itself (node-acorn lives there).
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs")
