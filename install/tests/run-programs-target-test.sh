#!/bin/sh
# The target that "./quillo run" builds, quillo_programs, makes everything
# the build writes into the program folder bin/, and needs no test,
# benchmark, demo or fuzzing program. Read from the build's own graph, so it
# holds whether or not anything was built yet.
#   run-programs-target-test.sh <build folder>
set -u
build=$1
if ! command -v ninja >/dev/null || [ ! -f "$build/build.ninja" ]; then
    echo "not a Ninja build: $build"
    exit 77
fi
root=$(mktemp -d "${TMPDIR:-/tmp}/quillo-programs-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT

# Every file the target needs, and every file of the build, relative to it.
ninja -C "$build" -t graph quillo_programs >"$root/graph" || exit 1
sed -n 's/.*\[label="\(.*\)"\]$/\1/p' "$root/graph" | sed "s|^$build/||" | sort -u >"$root/needed"
ninja -C "$build" -t targets all | sed 's/: [^:]*$//' | sed "s|^$build/||" | sort -u >"$root/all"

failed=0
# The programs' own precompiled header is compiled in a donor beside the tests'.
grep -E '^(tests|bench|demo|fuzz|pch)/|_tests$|(^|/)bench_|/tests/' "$root/needed" |
    grep -vx 'pch/gui_donor.cpp' >"$root/extra"
if [ -s "$root/extra" ]; then
    echo "FAILED: quillo_programs needs what only the tests, benchmarks or demos need:"
    cat "$root/extra"
    failed=1
fi
grep '^bin/' "$root/all" | comm -23 - "$root/needed" >"$root/missing"
if [ -s "$root/missing" ]; then
    echo "FAILED: bin/ holds what quillo_programs does not make:"
    cat "$root/missing"
    failed=1
fi
exit $failed
