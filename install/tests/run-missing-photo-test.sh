#!/bin/sh
# "./quillo run <photo>" with a photo that is not there: it says so, names
# the photo, and starts no editor (nor installs or builds anything). The
# package tools, cmake and the editor are stand-ins that note their calls.
#   run-missing-photo-test.sh <source folder>
set -u
source=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/quillo-run-XXXXXX") || exit 1
mkdir -p "$root/tools" "$root/build/bin"
for tool in cmake apt-get sudo; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$root" >"$root/tools/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$root/tools/dpkg-query"
printf '#!/bin/sh\necho "editor $*" >>"%s/calls"\n' "$root" >"$root/build/bin/QuilloEditor"
chmod +x "$root/tools/"* "$root/build/bin/QuilloEditor"

failed=0
photo="$root/holiday photos/lake.jpg"
said=$(env PATH="$root/tools:$PATH" QUILLO_BUILD_DIR="$root/build" "$source/quillo" run "$photo" 2>&1)
code=$?
[ $code -ne 0 ] || { echo "FAILED: ./quillo run ended with 0"; failed=1; }
[ "$said" = "quillo: the photo $photo does not exist" ] || { echo "FAILED: it said: $said"; failed=1; }
if [ -f "$root/calls" ]; then
    echo "FAILED: it went on:"
    cat "$root/calls"
    failed=1
fi
rm -rf "$root"
exit $failed
