#!/bin/bash
# The runner's programs define nothing of the C or C++ library: no object compiled from runner/
# holds a strong definition of a member of std or of a symbol the C library (libc, libm) the
# program loads exports. Such a definition would replace the library's for the whole process,
# the loaded extension included. A probe object that defines two of them must be found, so that
# the check is seen to work.
# usage: defines-no-library-function.sh PROGRAM PROBE-OBJECT RUNNER-OBJECTS...
# (each RUNNER-OBJECTS may be a list of objects separated by ";", as CMake gives them)
set -u
program=$1 probe=$2
shift 2
objects=()
for list in "$@"; do
    IFS=';' read -r -a some <<<"$list"
    objects+=("${some[@]}")
done

c_library=$(mktemp)
trap 'rm -f "$c_library"' EXIT
libraries=$(ldd "$program" | awk '$1 ~ /^lib(c|m)\.so\./ { print $3 }')
test "$(printf '%s\n' "$libraries" | grep -c .)" -eq 2 || { echo "no libc and libm under $program"; exit 1; }
# shellcheck disable=SC2086
nm -D --defined-only $libraries | awk 'NF == 3 { sub(/@.*/, "", $3); print $3 }' | sort -u >"$c_library"

# The strong global definitions of the objects that are the C library's or std's, one a line.
library_definitions() {
    nm --defined-only --extern-only "$@" | awk 'NF == 3 && $2 !~ /^[WwVvu]$/ { print $3 }' |
        sort -u | while read -r symbol; do
            if grep -qxF -- "$symbol" "$c_library"; then
                echo "the C library's $symbol"
            elif [[ $(c++filt -- "$symbol") == std::* ]]; then
                echo "$(c++filt -- "$symbol") of std"
            fi
        done
}

found=$(library_definitions "$probe")
echo "$found" | grep -qx "the C library's read" && echo "$found" | grep -q "^std::chrono::" ||
    { echo "the check does not find the probe's definitions: $found"; exit 1; }

found=$(library_definitions "${objects[@]}")
if [ -n "$found" ]; then
    echo "runner/ defines what belongs to the C or C++ library:"
    echo "$found"
    exit 1
fi
echo "runner/ defines nothing of the C or C++ library (${#objects[@]} objects)"
