# The Python package is built where Debian's python3-dev and python3-pybind11
# are installed. They serve Debian's own interpreter, which need not be the
# first python3 on PATH (a version manager's shim comes first): that one is
# used unless -DPython3_EXECUTABLE names another.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python 3 interpreter")
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module)
set(_ostrel_python_default OFF)
if(Python3_Development.Module_FOUND)
  find_package(pybind11 CONFIG QUIET)
  if(pybind11_FOUND)
    set(_ostrel_python_default ON)
  endif()
endif()
option(OSTREL_BUILD_PYTHON "Build the ostrel Python package (pybind11)" ${_ostrel_python_default})
if(OSTREL_BUILD_PYTHON)
  find_package(pybind11 CONFIG REQUIRED)
  add_subdirectory(python)
endif()
