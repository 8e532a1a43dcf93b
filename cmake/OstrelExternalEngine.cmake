# Builds the library against an engine installed elsewhere, with the same C
# headers and libraries as the substitute: OSTREL_ENGINE is its prefix, with
# the headers in <prefix>/include/meshgems and the libraries in <prefix>/lib.
set(_engine_prefix "${OSTREL_ENGINE}")
find_path(OSTREL_ENGINE_INCLUDE_DIR meshgems/mesh.h PATHS "${_engine_prefix}/include" NO_DEFAULT_PATH)
if(NOT OSTREL_ENGINE_INCLUDE_DIR)
  message(FATAL_ERROR "OSTREL_ENGINE=${_engine_prefix}: no include/meshgems/mesh.h there")
endif()

# Every engine library found under the prefix is linked: the core library and
# one per mesher.
file(GLOB _engine_libraries "${_engine_prefix}/lib/libmeshgems*.so" "${_engine_prefix}/lib64/libmeshgems*.so")
if(NOT _engine_libraries)
  message(FATAL_ERROR "OSTREL_ENGINE=${_engine_prefix}: no libmeshgems*.so in lib/ or lib64/")
endif()
# By name, as the pkg-config file and the replay tool link them.
set(OSTREL_ENGINE_LIBRARIES "")
foreach(_library IN LISTS _engine_libraries)
  get_filename_component(_name "${_library}" NAME_WE)
  string(REGEX REPLACE "^lib" "" _name "${_name}")
  list(APPEND OSTREL_ENGINE_LIBRARIES ${_name})
endforeach()

add_library(ostrel_engine INTERFACE)
add_library(Ostrel::engine ALIAS ostrel_engine)
set_target_properties(ostrel_engine PROPERTIES EXPORT_NAME engine)
target_include_directories(ostrel_engine INTERFACE "${OSTREL_ENGINE_INCLUDE_DIR}")
target_link_libraries(ostrel_engine INTERFACE ${_engine_libraries})
install(TARGETS ostrel_engine EXPORT OstrelTargets)

# The test-control API belongs to the substitute engine: tests, examples,
# benchmarks and fuzzers need it, so they are built only with the substitute.
if(OSTREL_BUILD_TESTS)
  message(WARNING "OSTREL_ENGINE is external: tests, examples, benchmarks and fuzzers are not built")
  set(OSTREL_BUILD_TESTS OFF CACHE BOOL "Build the tests, examples, benchmarks and fuzz drivers" FORCE)
endif()
