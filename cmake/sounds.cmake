# The saver's looping sounds, listed once in assets/sounds/sounds.json: each
# one's number (its WAVE resource number in the Windows saver, and what the
# core asks a front end to play), its file and its length. The Windows
# resource script and vermix's built-in copies are made from this list; the
# core's numbers are checked against it by its tests.
set(VERMIX_SOUND_DIR ${CMAKE_SOURCE_DIR}/assets/sounds)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VERMIX_SOUND_DIR}/sounds.json)
file(READ ${VERMIX_SOUND_DIR}/sounds.json _sounds_json)
string(JSON _sound_count LENGTH "${_sounds_json}" sounds)
set(VERMIX_SOUND_NUMBERS "")
math(EXPR _last_sound "${_sound_count} - 1")
foreach(_i RANGE ${_last_sound})
  string(JSON _number GET "${_sounds_json}" sounds ${_i} number)
  string(JSON _file GET "${_sounds_json}" sounds ${_i} file)
  # Both front ends find a sound's file by its number.
  if(NOT _file STREQUAL "sound${_number}.wav")
    message(FATAL_ERROR "sounds.json: sound ${_number} is in \"${_file}\", not \"sound${_number}.wav\"")
  endif()
  list(APPEND VERMIX_SOUND_NUMBERS ${_number})
endforeach()
