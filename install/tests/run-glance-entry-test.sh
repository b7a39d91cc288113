#!/bin/sh
# "QuilloGlance /r" of a viewer installed under a prefix: it takes the
# defaults over as before, and says on stderr when the desktop cannot find
# the prefix's entry, since its share folder is not in XDG_DATA_DIRS (unset,
# it is /usr/local/share:/usr/share).
#   run-glance-entry-test.sh <build folder>
set -u
build=$1
root=$(mktemp -d "$build/tests/quillo-glance-entry-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix
folder=$prefix/lib/quillo
mkdir -p "$folder/skin" "$prefix/share/applications"
ln -f "$build/bin/QuilloGlance" "$folder/QuilloGlance" 2>/dev/null || cp "$build/bin/QuilloGlance" "$folder/"
cp "$build/bin/skin/btnst.bmp" "$folder/skin/"
: >"$folder/installed"
entry=$prefix/share/applications/quillo-glance.desktop
printf '[Desktop Entry]\nType=Application\nName=QuilloGlance\nExec=QuilloGlance %%f\n' >"$entry"

failed=0
# XDG_DATA_DIRS ("-": unset) | whether /r warns
while IFS='|' read -r dirs warns; do
    home=$root/home
    rm -rf "$home"
    mkdir -m 700 -p "$home"
    if [ "$dirs" = - ]; then
        set -- env -u XDG_DATA_DIRS
    else
        set -- env XDG_DATA_DIRS="$dirs"
    fi
    "$@" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_RUNTIME_DIR="$home" TMPDIR="$home" QT_QPA_PLATFORM=offscreen \
        "$folder/QuilloGlance" /r >/dev/null 2>"$root/err"
    code=$?
    said=$(cat "$root/err")
    if [ $code -ne 0 ]; then
        echo "FAILED: XDG_DATA_DIRS=$dirs: /r ended with $code: $said"
        failed=1
    fi
    if [ -f /usr/share/mime/globs2 ] && ! grep -q 'image/jpeg=quillo-glance.desktop' "$home/.config/mimeapps.list"; then
        echo "FAILED: XDG_DATA_DIRS=$dirs: JPEG photos are not the viewer's"
        failed=1
    fi
    expected=""
    [ "$warns" = yes ] && expected="QuilloGlance: the desktop does not find $entry, since $prefix/share is not in XDG_DATA_DIRS"
    if [ "$said" != "$expected" ]; then
        printf 'FAILED: XDG_DATA_DIRS=%s: it said "%s", not "%s"\n' "$dirs" "$said" "$expected"
        failed=1
    fi
done <<CASES
-|yes
/usr/share|yes
/usr/share:$prefix/share|no
$prefix/share/:/usr/share|no
$prefix/share/../share:/usr/share|no
CASES
exit $failed
