#!/bin/sh
# Folders before the tests and after them. A file a test left in the build's
# program folder (a profile, the album's date links) is what a newcomer who
# starts a program from it would find; one left in ~/.config or ~/.local
# changed the home of the person who ran the tests; one left in the temporary
# folder stays there until the machine restarts.
#   folder-check.sh before|after <listing file> <folder>...
set -eu
mode=$1
out=$2
shift 2
mkdir -p "$(dirname "$out")"
listing() {
    for folder in "$@"; do
        if [ -d "$folder" ]; then
            # Folders by name only: their times change with what passes through them.
            # The X servers' socket folders in the temporary folder are the
            # system's, made by the first X server the tests start; the
            # suite's own, which its programs make on first use and keep,
            # counts only for what it holds.
            find "$folder" \( -path "$folder/.X11-unix" -o -path "$folder/.ICE-unix" \) -prune -o \
                -path "$folder/quillo-$(id -u)" -o \
                \( -type d -printf '%p/\n' \) -o -printf '%p %y %s %T@\n'
        else
            echo "$folder (none)"
        fi
    done | LC_ALL=C sort
}
case "$mode" in
before)
    listing "$@" > "$out"
    ;;
after)
    listing "$@" > "$out.after"
    if ! diff "$out" "$out.after" > "$out.diff"; then
        echo "The tests wrote into $* (> new or changed, < gone):"
        head -n 50 "$out.diff"
        exit 1
    fi
    ;;
*)
    echo "usage: $0 before|after <listing file> <folder>..." >&2
    exit 2
    ;;
esac
