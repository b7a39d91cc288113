#!/bin/sh
# What each command of ./quillo builds: "run" the programs' target only,
# then starts the editor on the photo; "test" everything, then the tests.
# The package tools, cmake, ctest and the editor are stand-ins that note
# their calls.
#   run-builds-test.sh <source folder>
set -u
source=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/quillo-builds-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/tools" "$root/build/bin" "$root/photos"
for tool in cmake ctest apt-get sudo; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$root" >"$root/tools/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$root/tools/dpkg-query"
printf '#!/bin/sh\necho "editor $*" >>"%s/calls"\n' "$root" >"$root/build/bin/QuilloEditor"
chmod +x "$root/tools/"* "$root/build/bin/QuilloEditor"
photo="$root/photos/lake.jpg"
: >"$photo"

failed=0
# command | its build call | the start of the call after it
while IFS='|' read -r command build after; do
    rm -f "$root/calls"
    # shellcheck disable=SC2086
    env PATH="$root/tools:$PATH" QUILLO_BUILD_DIR="$root/build" "$source/quillo" $command >/dev/null 2>&1
    calls=$(grep -v -- ' -S ' "$root/calls" 2>/dev/null)
    case "$calls" in
    "cmake --build $root/build$build
$after"*) ;;
    *)
        printf 'FAILED: ./quillo %s called\n%s\n' "$command" "$calls"
        failed=1
        ;;
    esac
done <<CASES
run $photo| --target quillo_programs|editor $photo
test||ctest --test-dir $root/build
CASES
exit $failed
