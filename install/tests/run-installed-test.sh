#!/bin/sh
# The suite as installed: installs the build into a temporary DESTDIR under
# a prefix of its own (with a blank and a percent sign), makes the tree
# read-only, checks what was laid out, the desktop entries and the help pages,
# runs each case of the test program alone in a private tree of its own (HOME,
# XDG folders, TMPDIR), fails when anything was written into the installed
# tree or, by the install, into the build tree, and uninstalls, which leaves
# only what was there before. Then the same for a prefix its user owns, spelt
# with the characters desktop entries reserve (each entry started through
# GLib when gio is there), uninstalled with a trailing slash; a staging
# DESTDIR that the uninstall removes whole; and an uninstall without a record.
# The files stay behind when something failed.
#   run-installed-test.sh <build folder> <test program>
set -u
build=$1
program=$2

if ! command -v desktop-file-validate >/dev/null; then
    echo "skipped: desktop-file-validate (desktop-file-utils) is missing"
    exit 77
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/quillo-installed-XXXXXX") || exit 1
dest=$root/dest
# A prefix no other install used: what the build tree kept of a prefix differs.
prefix="/opt/$(basename "$root") 100%"
tree=$dest$prefix
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

# Folders of the prefix that are there before: the uninstall leaves them.
mkdir -p "$tree/bin" "$tree/share/applications"
echo "[Desktop Entry]" >"$tree/share/applications/other.desktop"
ls_tree() {
    find "$dest" -printf '%P\n' | sort
}
ls_tree >"$root/before-install.txt"

# The build tree but for what tests write there while this runs and the
# install's records; folders by name only, as writing a record touches theirs.
build_tree() {
    find "$build" \( -path "$build/bin" -o -path "$build/tests" -o -path "$build/Testing" \
        -o -path "$build/install_manifests" -o -name 'install_manifest*.txt' \) -prune \
        -o -type d -printf '%P/\n' -o -printf '%P %s %T@\n' | sort
}
build_tree >"$root/build-before.txt"
if ! DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1; then
    cat "$root/install.log"
    echo "FAILED: cmake --install; the files are kept in $root"
    exit 1
fi
build_tree >"$root/build-after.txt"
if ! cmp -s "$root/build-before.txt" "$root/build-after.txt"; then
    diff "$root/build-before.txt" "$root/build-after.txt"
    fail "the install wrote into the build tree"
fi
chmod -R a-w "$dest"

# The program folder: the programs, the kit, the help pages and data folders,
# nothing of the build's tools, tests or profiles.
folder=$tree/lib/quillo
for name in $(ls "$folder"); do
    case $name in
        QuilloEditor | QuilloShelf | QuilloGlance | QuilloDevelop | QuilloCollage | QuilloSnap | QuilloBeacon) ;;
        QuilloKit.so | QuilloEditor.html | QuilloShelf.html | installed) ;;
        skin | raw | Frame | ColorTheme | SaveSet | Tips | Samples | webexport | plugins) ;;
        *) fail "lib/quillo/$name is not part of the suite" ;;
    esac
done
for file in skin/btnst.bmp skin/btnsta.bmp raw/logo.bmp Samples/sample.jpg Tips/Tips.txt SaveSet ColorTheme \
    plugins/Creative/QuilloFx.qli plugins/Creative/QuilloDroplet.qli plugins/Creative/rain.png \
    plugins/QuilloTint.qli plugins/QuilloStamp.qli plugins/QuilloSketch.qli; do
    [ -e "$folder/$file" ] || fail "lib/quillo/$file is missing"
done
[ -n "$(ls "$folder/Frame")" ] || fail "lib/quillo/Frame is empty"
find "$folder" -name '*.ini' | grep -q . && fail "a profile was installed"

for launcher in QuilloEditor QuilloShelf QuilloGlance QuilloDevelop QuilloCollage QuilloSnap QuilloBeacon; do
    [ -x "$tree/bin/$launcher" ] || fail "bin/$launcher is missing"
    [ -x "$folder/$launcher" ] || fail "lib/quillo/$launcher is missing"
done

# A desktop entry for each program a person starts, valid, naming its
# launcher by its installed path and an icon that is there; none for the
# helpers the editor starts and waits for.
entries=$(ls "$tree/share/applications" | tr '\n' ' ')
[ "$entries" = "other.desktop quillo-develop.desktop quillo-editor.desktop quillo-glance.desktop quillo-shelf.desktop " ] ||
    fail "the desktop entries are $entries"
for name in editor shelf glance develop; do
    entry=$tree/share/applications/quillo-$name.desktop
    if [ ! -f "$entry" ]; then
        fail "share/applications/quillo-$name.desktop is missing"
        continue
    fi
    desktop-file-validate "$entry" || fail "quillo-$name.desktop is not valid"
    grep -q "^Icon=quillo-$name\$" "$entry" || fail "quillo-$name.desktop names another icon"
    for size in 32 48 64 128 256; do
        [ -f "$tree/share/icons/hicolor/${size}x$size/apps/quillo-$name.png" ] ||
            fail "the ${size}px icon of quillo-$name is missing"
    done
done

# The help pages name menus and commands as the menus show them: no marker
# of the menus' text tables (_IMAGE_, _LIST_ITEM_...).
for page in "$folder"/*.html "$folder"/Tips/*.htm; do
    grep -HnoE '_[A-Z]+(_[A-Z]+)*_' "$page" && fail "${page#$tree/} shows a marker of the text tables"
done

snapshot() {
    find "$dest" -printf '%P %y %s %m %T@\n' | sort
}
snapshot >"$root/before.txt"

# Each case alone, as a person who starts the programs on a fresh account.
#   run_case <case> <DESTDIR><prefix> <prefix>
n=0
run_case() {
    n=$((n + 1))
    user=$root/user$n
    mkdir -p "$user/home" "$user/config" "$user/data" "$user/cache" "$user/runtime" "$user/tmp" "$user/bin"
    chmod 700 "$user/runtime"
    env HOME="$user/home" XDG_CONFIG_HOME="$user/config" XDG_DATA_HOME="$user/data" XDG_CACHE_HOME="$user/cache" \
        XDG_RUNTIME_DIR="$user/runtime" TMPDIR="$user/tmp" QUILLO_JOURNEY_ROOT="$user/" \
        QUILLO_JOURNEY_EXE="$2/lib/quillo/QuilloEditor" QUILLO_INSTALLED_TREE="$2" QUILLO_INSTALLED_PREFIX="$3" \
        QT_QPA_PLATFORM=offscreen "$program" --gtest_filter="$1" || fail "$1 (in $2)"
}
cases=$("$program" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
[ -n "$cases" ] || fail "the test program lists no cases"
for case in $cases; do
    run_case "$case" "$tree" "$prefix"
done

snapshot >"$root/after.txt"
if ! cmp -s "$root/before.txt" "$root/after.txt"; then
    diff "$root/before.txt" "$root/after.txt"
    fail "the programs wrote into the installed tree"
fi

# The uninstall removes all the install laid out and the folders it made.
chmod -R u+w "$dest"
if ! DESTDIR=$dest cmake -D PREFIX="$prefix" -P "$build/uninstall.cmake" >"$root/uninstall.log" 2>&1; then
    cat "$root/uninstall.log"
    fail "the uninstall failed"
fi
ls_tree >"$root/after-uninstall.txt"
if ! cmp -s "$root/before-install.txt" "$root/after-uninstall.txt"; then
    diff "$root/before-install.txt" "$root/after-uninstall.txt"
    fail "the uninstall did not leave the prefix as it was"
fi

# A prefix its user owns, as ~/.local, there before with a folder and an
# entry of its own. The programs keep their settings in the config folder,
# not in the program folder they could write, so that the uninstall, given
# the prefix with a trailing slash, leaves the prefix as it was.
own="$root/own/my apps 'q' \"d\" \`b\` \$x &()#~|<>*?"
mkdir -p "$own/share/applications"
echo "[Desktop Entry]" >"$own/share/applications/other.desktop"
own_tree() {
    find "$root/own" -printf '%P\n' | sort
}
own_tree >"$root/own-before.txt"
if cmake --install "$build" --prefix "$own" >"$root/install-own.log" 2>&1; then
    for name in editor shelf glance develop; do
        entry=$own/share/applications/quillo-$name.desktop
        desktop-file-validate "$entry" || fail "quillo-$name.desktop under the user's prefix is not valid"
        # The program starts and, with no window system to be had, ends at
        # once; the output ends when it does. GLib runs in a home of its own.
        if command -v gio >/dev/null; then
            mkdir -p "$root/gio"
            said=$(cd "$root" && ulimit -c 0 && env HOME="$root/gio" XDG_CONFIG_HOME="$root/gio" \
                XDG_DATA_HOME="$root/gio" XDG_CACHE_HOME="$root/gio" QT_QPA_PLATFORM=quillo-none \
                gio launch "$entry" 2>&1) ||
                fail "gio launch quillo-$name.desktop: $said"
            case $said in
                *'"quillo-none"'*) ;;
                *) fail "gio launch quillo-$name.desktop started no program: $said" ;;
            esac
        fi
    done
    run_case Installation.DesktopEntriesNameTheirLaunchersUnderThePrefix "$own" "$own"
    run_case Installation.QuilloShelfStartsThroughItsLauncher "$own" "$own"
    cmake -D PREFIX="$own/" -P "$build/uninstall.cmake" >"$root/uninstall-own.log" 2>&1 ||
        { cat "$root/uninstall-own.log"; fail "the uninstall of the user's prefix failed"; }
    own_tree >"$root/own-after.txt"
    if ! cmp -s "$root/own-before.txt" "$root/own-after.txt"; then
        diff "$root/own-before.txt" "$root/own-after.txt"
        fail "the uninstall did not leave the user's prefix as it was"
    fi
else
    cat "$root/install-own.log"
    fail "cmake --install to the user's prefix"
fi

# A staging DESTDIR that is not there before (the configured prefix, as the
# uninstall target takes it): the uninstall leaves nothing of it.
stage=$root/stage
if DESTDIR=$stage cmake --install "$build" >"$root/install-stage.log" 2>&1; then
    DESTDIR=$stage cmake -P "$build/uninstall.cmake" >"$root/uninstall-stage.log" 2>&1 ||
        { cat "$root/uninstall-stage.log"; fail "the uninstall of the staging folder failed"; }
    [ -e "$stage" ] && { find "$stage"; fail "the uninstall left the staging folder"; }
else
    cat "$root/install-stage.log"
    fail "cmake --install into a staging folder"
fi

# No record of an install there: the uninstall says the record is missing
# and what to do, and removes nothing.
if DESTDIR=$stage cmake -P "$build/uninstall.cmake" >"$root/uninstall-none.log" 2>&1; then
    fail "an uninstall without a record succeeded"
fi
# CMake wraps the message's lines.
said=$(tr -s ' \n' '  ' <"$root/uninstall-none.log")
case $said in
    *"record of what this build installed under $stage/"*" is missing"*"Install again with the same prefix"*) ;;
    *) cat "$root/uninstall-none.log"; fail "the uninstall did not say that the record is missing and what to do" ;;
esac

if [ $failed -ne 0 ]; then
    echo "the files are kept in $root"
    exit 1
fi
chmod -R u+w "$root"
rm -rf "$root"
