# Installed package: CMake config files and a pkg-config file.
include(CMakePackageConfigHelpers)

set(OSTREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ostrel)
install(EXPORT OstrelTargets NAMESPACE Ostrel:: DESTINATION ${OSTREL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OstrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OstrelConfig.cmake INSTALL_DESTINATION ${OSTREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OstrelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OstrelConfig.cmake ${PROJECT_BINARY_DIR}/OstrelConfigVersion.cmake
  DESTINATION ${OSTREL_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/OstrelReplay.cmake DESTINATION ${OSTREL_CMAKE_DIR})

# The pkg-config file links the engine libraries by name.
list(TRANSFORM OSTREL_ENGINE_LIBRARIES PREPEND "-l" OUTPUT_VARIABLE _pc_engine_libraries)
list(JOIN _pc_engine_libraries " " OSTREL_PC_ENGINE_LIBS)
configure_file(${PROJECT_SOURCE_DIR}/cmake/ostrel.pc.in ${PROJECT_BINARY_DIR}/ostrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ostrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The examples, with a CMakeLists.txt that builds them against this package.
set(OSTREL_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/ostrel/examples)
file(GLOB _ostrel_example_files ${PROJECT_SOURCE_DIR}/examples/*.cpp
     ${PROJECT_SOURCE_DIR}/examples/*.h)
install(FILES ${_ostrel_example_files} ${PROJECT_SOURCE_DIR}/examples/installed/CMakeLists.txt
        DESTINATION ${OSTREL_EXAMPLES_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/data DESTINATION ${OSTREL_EXAMPLES_DIR})
