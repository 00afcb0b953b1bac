#!/usr/bin/env bash
# Builds the core, everything but the views (whose Objective-C++ needs clang), with gcc into
# build/gcc, optimised so that gcc's flow analysis warns too, and runs its tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh
source scripts/jobs.sh

build=build/gcc
# As in scripts/test.sh: CI sets TONVIK_WERROR=ON; unset, the folder keeps what it had.
werror=()
if [ -n "${TONVIK_WERROR:-}" ]; then
  werror=(-DTONVIK_WERROR="$TONVIK_WERROR")
fi
# At -O2, as Debian builds its packages: gcc 12's -O3 inlining takes std::string's own copies
# for overlapping ones (-Wrestrict).
bash scripts/configure.sh "$build" g++ -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DTONVIK_VIEWS=OFF "${werror[@]}"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
