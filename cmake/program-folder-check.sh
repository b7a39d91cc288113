#!/bin/sh
# The build's program folder before the tests and after them: a file a test
# left there (a profile, the album's date links) is what a newcomer who
# starts a program from it would find.
#   program-folder-check.sh before|after <program folder> <listing file>
set -eu
mkdir -p "$(dirname "$3")"
listing() {
    # Folders by name only: their times change with what passes through them.
    (cd "$1" && find . \( -type d -printf '%p/\n' \) -o -printf '%p %y %s %T@\n' | LC_ALL=C sort)
}
case "$1" in
before)
    listing "$2" > "$3"
    ;;
after)
    listing "$2" > "$3.after"
    if ! diff "$3" "$3.after" > "$3.diff"; then
        echo "The tests wrote into the program folder $2 (> new or changed, < gone):"
        head -n 50 "$3.diff"
        exit 1
    fi
    ;;
*)
    echo "usage: $0 before|after <program folder> <listing file>" >&2
    exit 2
    ;;
esac
