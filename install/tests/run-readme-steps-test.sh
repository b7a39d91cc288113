#!/bin/sh
# The build steps the README gives for "./quillo run" and "./quillo test" are
# the ones a newcomer's fresh build runs: counted from the build's own graph
# (every command of the target, as a fresh "ninja -n" counts them). Only a
# build as ./quillo configures it, without the benchmarks' peers, compares:
# where they are installed, a fresh build folder is configured without them.
#   run-readme-steps-test.sh <source folder> <build folder>
set -u
source=$1
build=$2
if ! command -v ninja >/dev/null || [ ! -f "$build/build.ninja" ]; then
    echo "not a Ninja build: $build"
    exit 77
fi
cache=$build/CMakeCache.txt
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$cache" || ! grep -q '^QUILLO_BENCH:BOOL=ON$' "$cache" ||
    grep -q '^QUILLO_SANITIZE:BOOL=ON$' "$cache"; then
    echo "not the build ./quillo configures"
    exit 77
fi
if grep -Eq '^[A-Z_]*(VIPS|LZ4)_FOUND:INTERNAL=1$' "$cache"; then
    # pkg-config is given every package's file but theirs.
    root=$(mktemp -d "${TMPDIR:-/tmp}/quillo-steps-XXXXXX") || exit 1
    trap 'rm -rf "$root"' EXIT
    mkdir "$root/pc"
    for dir in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
        for pc in "$dir"/*.pc; do
            name=${pc##*/}
            case "$name" in
            vips*.pc | liblz4.pc) continue ;;
            esac
            [ -e "$pc" ] && [ ! -e "$root/pc/$name" ] && ln -s "$pc" "$root/pc/$name"
        done
    done
    build=$root/build
    if ! PKG_CONFIG_LIBDIR=$root/pc cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$root/configure.txt" 2>&1; then
        echo "FAILED: configuring a build without libvips and LZ4:"
        tail -n 20 "$root/configure.txt"
        exit 1
    fi
fi

failed=0
# README line: "    ./quillo <command>  <target>  <steps> build steps ..."
for command in run test; do
    line=$(grep -E "^ +\./quillo $command +[a-z_]+ +[0-9,]+ build steps" "$source/README.md")
    if [ -z "$line" ]; then
        echo "FAILED: the README gives no build steps for ./quillo $command"
        failed=1
        continue
    fi
    target=$(echo "$line" | awk '{print $3}')
    said=$(echo "$line" | awk '{print $4}' | tr -d ,)
    [ "$target" = everything ] && target=all
    counted=$(ninja -C "$build" -t commands "$target" | wc -l)
    if [ "$said" -ne "$counted" ]; then
        echo "FAILED: the README says ./quillo $command runs $said build steps; the build has $counted"
        failed=1
    fi
done
exit $failed
