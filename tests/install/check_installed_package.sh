#!/usr/bin/env bash
# Builds and runs a tiny consumer of an installed Ostrel package, once through
# find_package(Ostrel) and once through pkg-config, and checks that neither
# way puts the engine's bare header names (mesh.h) on the include path; then
# builds and runs the examples installed with the package.
# Usage: tests/install/check_installed_package.sh PREFIX
set -euo pipefail
prefix=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/ostrel_consumer"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# shellcheck disable=SC2046
c++ -std=c++17 "$here/consumer/main.cpp" -o "$work/pkgconfig_consumer" $(pkg-config --cflags --libs ostrel)
"$work/pkgconfig_consumer"
printf '#include "mesh.h"\n' >"$work/bare_header.cpp"
# shellcheck disable=SC2046
if c++ -std=c++17 -fsyntax-only $(pkg-config --cflags ostrel) "$work/bare_header.cpp" 2>/dev/null; then
  echo "pkg-config --cflags ostrel puts the engine's bare mesh.h on the include path" >&2
  exit 1
fi
# The installed examples build against the package and run on their data.
examples="$prefix/share/ostrel/examples"
cmake -S "$examples" -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/examples" >/dev/null
ctest --test-dir "$work/examples" --output-on-failure >/dev/null
# The Python package, when it was built: importable from the prefix alone,
# its extension finding libostrel and the engine through its relative RPATH,
# and able to mesh (which starts the engine's installed worker programs).
python_site="$prefix/lib/python3/dist-packages"
python_checked=""
if [ -d "$python_site/ostrel" ]; then
  python=${OSTREL_PYTHON3:-/usr/bin/python3}
  (cd "$work" && PYTHONPATH="$python_site" "$python" -c '
import ostrel, sys
surface = ostrel.read(sys.argv[1])
volume = ostrel.tetra(surface)
assert len(volume.cells["tetra"]) > 0 and ostrel.__file__.startswith(sys.argv[2])
' "$examples/data/part_with_hole.mesh" "$python_site")
  python_checked=", the Python package"
fi
echo "installed package: find_package and pkg-config consumers, the installed examples${python_checked} passed"
