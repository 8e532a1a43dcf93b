# ostrel_add_replay(<target> <source>): builds a recorded replay program.
#
# The program is C-style C++ and compiles as C++17 with warnings on, whatever
# its file extension. Its fixed `int main(int, char const*)` draws -Wmain,
# which is silenced for that one file and nothing else. The file is compiled
# at -O0 whatever the build type: it is one long main() that an optimiser
# takes minutes over on a large session, for no gain.
function(ostrel_add_replay target source)
  add_executable(${target} ${source})
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
    LANGUAGE CXX
    COMPILE_OPTIONS "-Wno-main;-O0")
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
  target_compile_features(${target} PRIVATE cxx_std_17)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  target_link_libraries(${target} PRIVATE Ostrel::replay)
endfunction()
