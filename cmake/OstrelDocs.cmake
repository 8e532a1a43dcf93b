# `docs`: the HTML reference of the public headers, built with Doxygen into
# <build>/docs/html; a Doxygen warning fails it. Installed in the package's
# doc folder when it has been built. Without Doxygen there is no `docs`
# target and nothing to install.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()
set(OSTREL_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${OSTREL_DOCS_OUTPUT}/Doxyfile @ONLY)
file(GLOB _ostrel_public_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/ostrel/*.h)
add_custom_command(OUTPUT ${OSTREL_DOCS_OUTPUT}/html/index.html
  COMMAND ${DOXYGEN_EXECUTABLE} ${OSTREL_DOCS_OUTPUT}/Doxyfile
  DEPENDS ${_ostrel_public_headers} ${OSTREL_DOCS_OUTPUT}/Doxyfile
  COMMENT "Doxygen reference of the public headers"
  VERBATIM)
add_custom_target(docs DEPENDS ${OSTREL_DOCS_OUTPUT}/html/index.html)
install(DIRECTORY ${OSTREL_DOCS_OUTPUT}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html OPTIONAL)
