#!/usr/bin/env bash
# Fails when a source file includes a header from a folder its own folder
# may not use. The folders and what each uses are cmake/layers.txt, the same
# table CMakeLists.txt builds the libraries from: a folder may include its
# own headers and those of the folders it uses, and of theirs in turn.
# A folder's tests (tests/FOLDER/) use what the folder uses, the fixtures of
# those folders' tests, and the test harness: the scripted console (platform/testing) and the simulated board
# (sim). Files outside the folders of the table (tools/, bench/, fuzz/, the
# whole-program tests of tests/scenario/) are not checked.
# Usage: check_layers.sh SOURCE_DIR
set -u
root=${1:-.}
cd "$root" || exit 2

declare -A uses=()   # folder -> the folders it names
folders=()
while read -r folder _library named; do
    case $folder in '' | '#'*) continue ;; esac
    for f in $named; do
        if [ -z "${uses[$f]+set}" ]; then
            echo "cmake/layers.txt: $folder uses $f, which is not a folder above it in the table"
            exit 2
        fi
    done
    uses[$folder]=$named
    folders+=("$folder")
done < cmake/layers.txt

# What a folder may include: itself and everything it uses, directly or not.
declare -A reach=()
for folder in "${folders[@]}"; do
    r=" $folder "
    for f in ${uses[$folder]}; do r+="${reach[$f]} "; done
    reach[$folder]=$(tr ' ' '\n' <<<"$r" | sed '/^$/d' | sort -u | tr '\n' ' ')
done
harness=" ${reach[platform/testing]} ${reach[sim]} "

status=0
checked=0
for folder in "${folders[@]}"; do
    for side in source tests; do
        dir=$folder
        allowed=" ${reach[$folder]} "
        if [ "$side" = tests ]; then
            dir=tests/$folder
            allowed+="$harness"
            for f in $allowed; do allowed+=" tests/$f"; done   # their fixtures too
        fi
        [ -d "$dir" ] || continue
        for file in "$dir"/*.h "$dir"/*.cpp; do
            [ -e "$file" ] || continue
            while IFS= read -r header; do
                checked=$((checked + 1))
                case $header in */*) ;; *) continue ;; esac   # beside the file
                to=${header%/*}
                case " $allowed " in *" $to "*) continue ;; esac
                echo "include from a folder $folder may not use: $file -> $header"
                status=1
            done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
        done
    done
done

if [ "$checked" -eq 0 ]; then
    echo "no includes found under $root"
    exit 2
fi
[ "$status" -eq 0 ] && echo "$checked includes checked, none from a folder the includer may not use"
exit $status
