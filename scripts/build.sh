#!/usr/bin/env bash
# Builds the release libraries, the views and the benchmarks with clang (the views' Objective-C++
# needs it, and one compiler builds everything).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh
source scripts/jobs.sh

build=build/release
# CI sets TONVIK_WERROR=ON so that the warning count stays at zero. Unset, the folder keeps what
# it was configured with (off in a fresh one): flipping it would rebuild everything.
werror=()
if [ -n "${TONVIK_WERROR:-}" ]; then
  werror=(-DTONVIK_WERROR="$TONVIK_WERROR")
fi
bash scripts/configure.sh "$build" clang++ -DCMAKE_BUILD_TYPE=Release -DTONVIK_TESTS=OFF "${werror[@]}"
cmake --build "$build" --parallel "$jobs"
echo "Built: $(find "$build" -type f \( -name 'libtonvik_*.a' -o -name 'reaper_tonvik.*' \) | sort | tr '\n' ' ')"
