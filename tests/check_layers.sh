#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own.
# The layers, bottom to top:
#   platform/ -> korvelin/instrument/ -> korvelin/context/ -> korvelin/tui/
#   -> korvelin/screen/ -> korvelin/files/ -> korvelin/mount/ -> korvelin/control/
#   -> korvelin/main.cpp
# indiclient/ (the INDI client) stands with the platform: KORVELIN's mount and
# korvelin-robot both use it; it uses nothing of theirs. KORVELIN uses nothing
# of robot/.
# marquel/ stands beside KORVELIN on the platform and uses nothing of korvelin/.
# indi/ (the INDI driver) and reduce/ (korvelin-reduce) stand above KORVELIN's
# instrument and beside its screen: each may use the platform, the
# instrument, the records of korvelin/context/ and the data file's lines
# (LinesHeaders below), never tui/, screen/, control/ or the rest of files/,
# and neither uses the other. Nothing else uses either of them.
# The tests of a layer (tests/korvelin/LAYER/) stand where it stands.
# Usage: check_layers.sh SOURCE_DIR
set -u
root=${1:-.}
cd "$root" || exit 2

# The headers of the korvelin_lines library.
# They need only the records and the platform, so they stand with
# korvelin/context/: the windows read the filter table through them.
LinesHeaders="korvelin/files/data_file.h korvelin/files/fastmode_file.h korvelin/files/record_fields.h korvelin/files/filter_table.h korvelin/files/parameter_items.h"

# 0 when a file of indi/ or reduce/ may include the header.
beside_allowed() {   # file, header
    case $2 in
        platform/* | korvelin/instrument/* | korvelin/context/*) return 0 ;;
    esac
    case " $LinesHeaders " in *" $2 "*) return 0 ;; esac
    case $1 in
        indi/*) case $2 in indi/*) return 0 ;; esac ;;
        reduce/*) case $2 in reduce/*) return 0 ;; esac ;;
    esac
    return 1
}

rank() {
    case " $LinesHeaders " in *" $1 "*) echo 2; return ;; esac
    case $1 in
        platform/*) echo 0 ;;
        korvelin/instrument/* | tests/korvelin/instrument/*) echo 1 ;;
        korvelin/context/*) echo 2 ;;
        korvelin/tui/* | tests/korvelin/tui/* | tests/korvelin/message_window.h) echo 3 ;;
        korvelin/screen/* | tests/korvelin/screen/*) echo 4 ;;
        korvelin/files/* | tests/korvelin/files/*) echo 5 ;;
        korvelin/mount/* | tests/korvelin/mount/*) echo 6 ;;
        korvelin/control/* | tests/korvelin/control/*) echo 7 ;;
        korvelin/main.cpp) echo 8 ;;
        marquel/*) echo 1 ;;
        indiclient/*) echo 0 ;;
        indi/* | reduce/*) echo 9 ;;
        robot/*) echo 10 ;;
        *) echo -1 ;;
    esac
}

status=0
checked=0
while IFS= read -r file; do
    from=$(rank "$file")
    while IFS= read -r header; do
        checked=$((checked + 1))
        to=$(rank "$header")
        bad=0
        case $file in
            indi/* | reduce/*) beside_allowed "$file" "$header" || bad=1 ;;
            *) [ "$to" -gt "$from" ] && bad=1 ;;
        esac
        # MARQUEL and KORVELIN share the platform only.
        case $file in marquel/*) case $header in korvelin/*) bad=1 ;; esac ;; esac
        case $file in korvelin/*) case $header in marquel/*) bad=1 ;; esac ;; esac
        case $file in indiclient/*) case $header in indiclient/*) ;; *) bad=1 ;; esac ;; esac
        if [ "$bad" -eq 1 ]; then
            echo "upward include: $file -> $header"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find platform indiclient korvelin marquel indi reduce tests/korvelin -name '*.h' -o -name '*.cpp' | sort)

if [ "$checked" -eq 0 ]; then
    echo "no includes found under $root"
    exit 2
fi
[ "$status" -eq 0 ] && echo "$checked includes checked, none points upward"
exit $status
