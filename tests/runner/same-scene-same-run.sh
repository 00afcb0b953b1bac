#!/bin/bash
# Runs one scene twice and compares what the search did: the seed it fixed, every render's
# candidate and values, every match's sides and vote, and the winner. (What the listener heard
# is measured as REAPER plays, so its levels may differ in the last digit.)
# usage: same-scene-same-run.sh RUNNER SCENE OUTPUT-PREFIX
set -u
runner=$1 scene=$2 out=$3
here=$(dirname "$0")

search() {
    awk -F'|' '
        /^- Loaded the extension/ || /^- Rendered batch/ { print }
        /^\| Winner \(applied\)/ { print "winner", $3 }
        /^## Batches/ { table = "renders" } /^## Matches/ { table = "matches" }
        /^\| [0-9]/ && table == "renders" { print "render", $2, $3, $5, $6, $10 }
        /^\| [0-9]/ && table == "matches" {
            a = $6; sub(/ \(.*/, "", a); b = $8; sub(/ \(.*/, "", b)
            print "match", $2, $3, $4, $5, a, b, $10
        }' "$1/report.md"
}

for i in 1 2; do
    rm -rf "$out-$i"
    bash "$here/../mac/with-display.sh" "$runner" "$scene" "$out-$i" >"$out-$i.log" 2>&1 ||
        { cat "$out-$i.log"; echo "run $i did not pass"; exit 1; }
done
search "$out-1" >"$out-1.search"
search "$out-2" >"$out-2.search"
cat "$out-1.search"
test "$(grep -c '^match' "$out-1.search")" -gt 0 && test "$(grep -c '^- Rendered batch' "$out-1.search")" -gt 0 ||
    { echo "the report shows no search"; exit 1; }
diff "$out-1.search" "$out-2.search" && echo "both runs searched alike"
