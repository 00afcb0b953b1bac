#!/usr/bin/env bash
# Builds the release libraries.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONVIK_TESTS=OFF
cmake --build "$build" --parallel
echo "Built: $(find "$build" -name 'libtonvik_*.a' | sort | tr '\n' ' ')"
