#!/bin/bash
# Runs a small scene through the panel and checks what it leaves: the runner passes, printing
# fourteen passing checks and no failing one, and its output folder holds the report, the run's
# stamp, the search's picture, the renders and the sources, with no staging folder left beside it.
# usage: small-scene-run.sh RUNNER SCENE OUTPUT
set -u
runner=$1 scene=$2 out=$3
here=$(dirname "$0")

fail() {
    echo "FAIL: $1" >&2
    exit 1
}
has_wav() { compgen -G "$1/*.wav" >/dev/null; }

rm -rf "$out"
result=$(bash "$here/../mac/with-display.sh" "$runner" "$scene" "$out")
status=$?
echo "$result"
test "$status" -eq 0 || fail "the runner ended with status $status"
test -s "$out/report.md" || fail "no report"
test -f "$out/.tonvik-listen-run" || fail "no stamp of the run"
test -s "$out/search.svg" || fail "no picture of the search"
has_wav "$out/renders" || fail "no render"
has_wav "$out/sources" || fail "no source"
! test -e "$out.partial" || fail "the staging folder was left"
passed=$(printf '%s\n' "$result" | grep -c '^pass: ')
test "$passed" -eq 14 || fail "$passed checks passed, not 14"
! printf '%s\n' "$result" | grep -q '^FAIL: ' || fail "a check failed"
