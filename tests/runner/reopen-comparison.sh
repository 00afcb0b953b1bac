#!/bin/bash
# The crash harness's own comparison, shown to fail: a run saved and killed at its first idle
# point reopens as the user knew it; the same save with a stored text other than the one that
# stood when it was saved, or with a file its items name removed before the kill, does not, and
# the harness names what differs.
# usage: reopen-comparison.sh CRASH-RUN SCENE WORK-FOLDER
set -u
crash=$1 scene=$2 work=$3

fail() { echo "$1"; exit 1; }
reopen() { "$crash" reopen "$1"; status=$?; cat "$1/reopen.txt"; echo; return $status; }

rm -rf "$work"
"$crash" child "$scene" "$work/measure" -1 -1 >/dev/null || fail "the run without a kill did not pass"
"$crash" child "$scene" "$work/seed" 1 0
test $? -eq 137 || fail "the run was not killed at its save"
cp "$work/seed/saved.rpp" "$work/saved-as-it-stood.rpp"

reopen "$work/seed" || fail "the untouched save does not reopen as the user knew it"

# The Level Target as it stood was -20 LUFS; the save holds -14.
sed -i 's/optimizer_level_target_v1\\nlufs_i_exact\\t-20/optimizer_level_target_v1\\nlufs_i_exact\\t-14/' \
    "$work/seed/saved.rpp"
grep -q 'lufs_i_exact\\t-14' "$work/seed/saved.rpp" || fail "the fixture did not change the save"
! reopen "$work/seed" || fail "a stored text other than the one that stood was taken as known"
grep -qF 'extension state/optimizer_level_target_v1' "$work/seed/reopen.txt" ||
    fail "the harness did not name the stored text"

# The project names the scene's sources: the kill removed one after the save.
cp "$work/saved-as-it-stood.rpp" "$work/seed/saved.rpp"
rm "$work/seed/output/sources/"*.wav
! reopen "$work/seed" || fail "a file the reopened project names but lost was not seen"
grep -qF 'items/files gone' "$work/seed/reopen.txt" || fail "the harness did not name the file"
echo "the harness tells each change from the project the user knew"
