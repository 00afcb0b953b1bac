#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test, the sweeps included. Arguments go to CTest: bash scripts/test.sh -LE sweep leaves the
# sweeps out.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh
source scripts/jobs.sh

build=build/test
# CI sets TONVIK_WERROR=ON so that the warning count stays at zero. Unset, the folder keeps what
# it was configured with (off in a fresh one): flipping it would rebuild everything.
werror=()
if [ -n "${TONVIK_WERROR:-}" ]; then
  werror=(-DTONVIK_WERROR="$TONVIK_WERROR")
fi
bash scripts/configure.sh "$build" clang++ -DCMAKE_BUILD_TYPE=Debug -DTONVIK_SANITIZE=ON "${werror[@]}"
cmake --build "$build" --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
