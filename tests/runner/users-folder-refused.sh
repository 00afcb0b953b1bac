#!/bin/bash
# A folder of the user's named as the output, or as the staging folder beside it, is refused
# before anything is written, and nothing in it changes. (A run leaves its stamp, so that the
# next run may replace its folder: these folders have none.)
# usage: users-folder-refused.sh RUNNER SCENE FOLDER
set -u
runner=$1 scene=$2 folder=$3

fail() {
    echo "FAIL: $1" >&2
    exit 1
}
refused() {
    local message status
    message=$("$runner" "$scene" "$folder" 2>&1)
    status=$?
    echo "$message"
    test "$status" -eq 2 || fail "the runner ended with status $status, not 2"
    printf '%s' "$message" | grep -qF 'holds what no earlier run wrote' || fail "no refusal named"
}

# The output folder itself, with a file and a subfolder of the user's.
rm -rf "$folder" "$folder.partial"
mkdir -p "$folder/sub" && echo mine >"$folder/keep.txt" && echo deep >"$folder/sub/deeper.txt"
refused
test "$(cat "$folder/keep.txt")" = mine || fail "the user's file changed"
test "$(cat "$folder/sub/deeper.txt")" = deep || fail "the user's file in a subfolder changed"
test "$(ls -A "$folder" | wc -l)" -eq 2 || fail "something was added to the user's folder"
! test -e "$folder.partial" || fail "a staging folder was made"

# The staging folder beside an output that does not exist.
rm -rf "$folder"
mkdir -p "$folder.partial" && echo mine >"$folder.partial/keep.txt"
refused
test -f "$folder.partial/keep.txt" || fail "the user's file in the staging folder went"
! test -e "$folder" || fail "an output folder was made"
