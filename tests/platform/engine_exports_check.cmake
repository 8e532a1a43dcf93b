# Fails when an engine library exports a symbol that is not one of the
# engine's C functions (meshgems_*) or of its test-control and internal
# tables (ostrel_engine_*): internal C++ symbols and the standard library's
# template instantiations must stay inside each library.
# cmake -DNM=<nm> -DLIBRARIES=<lib1>,<lib2>,... -P engine_exports_check.cmake
string(REPLACE "," ";" _libraries "${LIBRARIES}")
set(_failed "")
foreach(_library IN LISTS _libraries)
  execute_process(COMMAND "${NM}" -D --defined-only --format=posix "${_library}"
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _status ERROR_VARIABLE _err)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${_library}: ${_err}")
  endif()
  string(REGEX REPLACE "\n$" "" _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_exported 0)
  set(_stray "")
  foreach(_line IN LISTS _lines)
    # posix format: "<name> <type> <value> [<size>]"; the name may carry a
    # version suffix after '@'.
    string(REGEX MATCH "^[^ @]+" _name "${_line}")
    if(_name STREQUAL "")
      continue()
    endif()
    math(EXPR _exported "${_exported} + 1")
    if(NOT _name MATCHES "^(meshgems_|ostrel_engine_)")
      list(APPEND _stray "${_name}")
    endif()
  endforeach()
  if(_exported EQUAL 0)
    list(APPEND _failed "${_library} exports nothing")
  endif()
  if(_stray)
    list(LENGTH _stray _count)
    list(SUBLIST _stray 0 10 _shown)
    list(JOIN _shown "\n    " _shown)
    list(APPEND _failed "${_library} exports ${_count} other symbols, among them:\n    ${_shown}")
  endif()
  message(STATUS "${_library}: ${_exported} exported symbols")
endforeach()
if(_failed)
  list(JOIN _failed "\n" _failed)
  message(FATAL_ERROR "${_failed}")
endif()
