#!/usr/bin/env bash
# Fails on any C++ or Objective-C++ file of the tree that differs from what clang-format makes
# of it with the repository's .clang-format, naming each such file with its first differences.
# The tree follows clang-format 14, Debian 12's: another version may lay out some lines its
# own way, so there the differences are shown and do not fail.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh
source scripts/jobs.sh

follows=14
version=$(clang-format --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')

# clang-format names each line it would change as FILE:LINE:COLUMN: error: ...
mapfile -t differing < <(git ls-files -z -- '*.h' '*.cpp' '*.mm' |
  xargs -0 -n 40 -P "$jobs" clang-format --style=file --dry-run 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: \(warning\|error\): .*/\1/p' | sort -u)

if [ "${#differing[@]}" -eq 0 ]; then
  echo "Every file follows .clang-format (clang-format $version)."
  exit 0
fi

for file in "${differing[@]}"; do
  echo "$file differs from .clang-format:"
  clang-format --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - |
    sed -n '3,40p' || true
done
echo "Files that differ from .clang-format: ${#differing[@]}; run clang-format -i on them."
if [ "$version" != "$follows" ]; then
  echo "(clang-format $version here; the tree follows clang-format $follows: not failing.)"
  exit 0
fi
exit 1
