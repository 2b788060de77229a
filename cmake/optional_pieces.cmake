# The build's optional pieces. A piece with a setting of its own takes AUTO
# (build it where what it needs is found; the default), ON (required:
# configure stops without it) or OFF. Wherever a piece is found or missed a
# line is recorded, and the lines are printed together at the end of
# configure, so that nothing is left out without a word.

# vermix_optional(NAME DOC): the setting NAME, AUTO unless given.
macro(vermix_optional name doc)
  set(${name} AUTO CACHE STRING "${doc} (AUTO, ON or OFF)")
  set_property(CACHE ${name} PROPERTY STRINGS AUTO ON OFF)
endmacro()

# vermix_use(NAME "FOUND" OUT NEEDS): sets OUT to whether the piece that
# setting NAME controls is built, and OUT_STATE to found, missing or off for
# the report; FOUND tells whether NEEDS (what it needs, named in the error)
# is there. Pass FOUND quoted: it may be empty.
function(vermix_use name found out needs)
  string(TOUPPER "${${name}}" _setting)
  if(NOT _setting STREQUAL "AUTO" AND NOT ${name})
    set(_use FALSE)
    set(_state off)
  elseif(found)
    set(_use TRUE)
    set(_state found)
  elseif(_setting STREQUAL "AUTO")
    set(_use FALSE)
    set(_state missing)
  else()
    message(FATAL_ERROR "${name}=${${name}} needs ${needs}, which is not found; install it or set ${name} to AUTO or OFF")
  endif()
  set(${out} ${_use} PARENT_SCOPE)
  set(${out}_STATE ${_state} PARENT_SCOPE)
endfunction()

# vermix_report(PIECE STATE TEXT): one line of the report. STATE is found,
# missing or off; TEXT says what is built, or what is left out. No
# semicolons in TEXT.
function(vermix_report piece state text)
  string(SUBSTRING "${piece}              " 0 14 _piece)
  string(SUBSTRING "${state}         " 0 9 _state)
  set_property(GLOBAL APPEND PROPERTY VERMIX_REPORT "  ${_piece}${_state}${text}")
endfunction()

function(vermix_print_report)
  get_property(_lines GLOBAL PROPERTY VERMIX_REPORT)
  message(STATUS "Optional pieces:")
  foreach(_line IN LISTS _lines)
    message(STATUS "${_line}")
  endforeach()
endfunction()
