# Debian's hardening flags for every native program of the tree: the stack
# protector, fortified libc calls, full RELRO and (the compiler's default
# there) PIE, as dpkg-buildflags gives them with every hardening feature on.
# They are added to the whole directory tree at once, so a program added
# later is covered without a line of its own. Optimisation and debug
# information stay the build type's business: -O and -g are left out, so the
# core is compiled exactly as before. Fortification needs an optimised
# build, so it is left out of Debug builds (it would only warn there).
vermix_optional(VERMIX_HARDENING "Build the native programs with dpkg-buildflags' hardening flags")
find_program(VERMIX_DPKG_BUILDFLAGS dpkg-buildflags)
vermix_use(VERMIX_HARDENING "${VERMIX_DPKG_BUILDFLAGS}" VERMIX_HAVE_HARDENING "dpkg-buildflags (dpkg-dev)")
if(NOT VERMIX_HAVE_HARDENING)
  vermix_report(hardening ${VERMIX_HAVE_HARDENING_STATE} "the native programs are built without dpkg-buildflags' hardening")
  return()
endif()

# A cross build asks for the flags of the architecture it builds for (its
# toolchain file names it), which may differ from this machine's.
set(_host_arch "")
if(VERMIX_DEBIAN_ARCH)
  set(_host_arch DEB_HOST_ARCH=${VERMIX_DEBIAN_ARCH})
endif()
function(_vermix_buildflags kind out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${_host_arch}
                          ${VERMIX_DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  set(${out} ${_flags} PARENT_SCOPE)
endfunction()

_vermix_buildflags(CPPFLAGS _cppflags)
_vermix_buildflags(CXXFLAGS _cxxflags)
_vermix_buildflags(LDFLAGS _ldflags)
set(_compile "")
set(_shown "")
foreach(_flag IN LISTS _cppflags _cxxflags)
  if(_flag MATCHES "^-(g|O).*$" OR _flag MATCHES "^-ffile-prefix-map=")
    # Optimisation and debug information: the build type's. The source
    # folder's map: the top-level list sets it for every build.
    continue()
  elseif(_flag MATCHES "^-D_FORTIFY_SOURCE")
    list(APPEND _compile "$<$<NOT:$<CONFIG:Debug>>:${_flag}>")
  else()
    list(APPEND _compile ${_flag})
  endif()
  list(APPEND _shown ${_flag})
endforeach()
add_compile_options(${_compile})
add_link_options(${_ldflags})
list(APPEND _shown ${_ldflags})
list(JOIN _shown " " _shown)
vermix_report(hardening found "every native program: ${_shown}")
