#!/usr/bin/env bash
# Configures a build folder with one C++ compiler:
#   bash scripts/configure.sh FOLDER COMPILER [CMAKE OPTION...]
# A folder configured before with another compiler starts again from a fresh cache.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1
compiler=$(command -v "$2")
shift 2

fresh=()
cache="$build/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$compiler\$" "$cache"; then
  echo "$build was configured with another compiler: configuring it afresh with $compiler"
  fresh=(--fresh)
fi
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" "$@"
