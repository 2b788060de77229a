# What the WebAssembly build adds to every target. The core is compiled
# from the same sources with the same warnings; only the code generation is
# the browser's.

# Debian's Emscripten runs its JavaScript optimiser with Node.js, which does
# not look in Debian's module folder by itself (node-acorn lives there).
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs")

# vermix_web_module(TARGET FACTORY): TARGET links into one script whose
# function FACTORY() makes the module. The WebAssembly is inside the script,
# so that a page opened from disk (where a browser fetches no neighbouring
# file) runs it too; memory grows with the field.
function(vermix_web_module target factory)
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=${factory} -sSINGLE_FILE=1 -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -sFILESYSTEM=0 -sEXIT_RUNTIME=0
    "-sEXPORTED_FUNCTIONS=_malloc,_free"
    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8")
endfunction()
