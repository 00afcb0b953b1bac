#!/usr/bin/env bash
# Fails on any C++ or Objective-C++ file of the tree that differs from what clang-format makes
# of it with the repository's .clang-format, naming each such file with its first differences.
# The tree follows clang-format 19, which Debian 12 and 13 both have as clang-format-19, so
# the check gives one answer on both. Its file list is the files git tracks: it fails, naming
# the cause, where that list cannot be had (git missing, a tree that is not a clone) or is empty.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh clang-format-19 git
source scripts/jobs.sh

format=clang-format-19
if ! command -v git > /dev/null; then
  echo "The format check lists the files git tracks, and git is missing: nothing checked" >&2
  exit 1
fi
# The tree's own clone: a folder inside another clone is no clone of its own.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" != "$(pwd -P)" ]; then
  echo "The format check lists the files git tracks, and $PWD is not a git clone: check a clone" >&2
  exit 1
fi
files=()
if ! mapfile -d '' -t files < <(git ls-files -z -- '*.h' '*.cpp' '*.mm') || ! wait "$!"; then
  echo "git could not list the tree's files: nothing checked" >&2
  exit 1
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "git lists no C++ or Objective-C++ file in $PWD: nothing checked" >&2
  exit 1
fi

# clang-format names each line it would change as FILE:LINE:COLUMN: error: ...
report=$(printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$jobs" "$format" --style=file --dry-run 2>&1) || {
  echo "$format failed:" >&2
  echo "$report" >&2
  exit 1
}
mapfile -t differing < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: \(warning\|error\): .*/\1/p' <<< "$report" | sort -u)

if [ "${#differing[@]}" -eq 0 ]; then
  echo "Every file of ${#files[@]} follows .clang-format ($format)."
  exit 0
fi

for file in "${differing[@]}"; do
  echo "$file differs from .clang-format:"
  "$format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - |
    sed -n '3,40p' || true
done
echo "Files that differ from .clang-format: ${#differing[@]}; run $format -i on them."
exit 1
