#!/usr/bin/env bash
# KORVELIN under tmux on the simulated board: start-up with scale 10, a new
# data file, one SlowMode interval of two readings of VEGA, and the data
# file's lines checked. Usage: korvelin_slowmode.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" slowmode || exit 1
# No noise and no dark counts, so the counts are known: position 1 gives
# 1234 pulses a second, times 10 with the SCALE switch at 10.
cat >"$dir/SIMBOARD.CFG" <<'EOF'
* simulated board for the SlowMode terminal test
NOISE = OFF
DARK = 0
RATE1 = 1234
SCALESWITCH = 10
EOF

tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$dir" \
  "'$bin/korvelin'; echo \"KORVELIN ENDED \$?\"; sleep 60" || fail "tmux would not start"

wait_for "What is the current Scale setting?" 30
keys 10 Enter
choose M-f "Exit" o
wait_for "Enter output file name:"
keys night Enter
wait_for "File NIGHT.RAW opened."
choose M-r "Run SlowMode" r
wait_for "Observer name:"
keys ann Enter
wait_for "Telescope:"
keys "t16" Enter
wait_for "Conditions:"
keys good Enter
wait_for "Use data file compression [y/N]?"
keys Enter
wait_for "Enter Object name:"
keys VEGA Enter
wait_for "Enter Catalog:"
keys A Enter
wait_for "Enter new interval (1-4):"
keys 2 Enter
wait_for "Enter comments for observation:" 20
keys clear Enter
wait_for "Interval Reading Complete."
choose M-f "Exit" x
wait_for "KORVELIN ENDED 0" 10

file="$dir/NIGHT.RAW"
[ -f "$file" ] || fail "no NIGHT.RAW in the observing directory"
mapfile -t lines < <(tr -d '\r' <"$file")
[ "${#lines[@]}" -eq 6 ] || fail "NIGHT.RAW has ${#lines[@]} lines, not 6: $(cat -A "$file")"

first=$(printf ' FILENAME=NIGHT.RAW%14sRAW OUTPUT DATA FILE FROM "' '')
[ "${lines[0]:0:${#first}}" = "$first" ] || fail "header line 1: [${lines[0]}]"
[ "${lines[3]}" = " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS" ] ||
  fail "header line 4: [${lines[3]}]"

# The filter code of position 1: its letters, " " in front of one letter,
# " d" for Dark, else the first two.
name=$(grep -v '^[[:space:]]*\*' "$dir/FILTERS.CFG" | head -n 1 | cut -d, -f1 | tr -d '\r' | tr -cd 'A-Za-z')
if [ "${#name}" -eq 1 ]; then code=" $name"; elif [ "$name" = Dark ]; then code=" d"; else code=${name:0:2}; fi

stamp='^ [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}'
record="A    VEGA      ${code}  12340      0      0      0   1 10   "
blank20='                    '
expect1="$record$blank20"
expect2="${record}clear               "
for i in 4 5; do
  [[ ${lines[$i]} =~ $stamp ]] || fail "record line $((i - 3)) has no date and time: [${lines[$i]}]"
  [ "${#lines[$i]}" -eq 96 ] || fail "record line $((i - 3)) is ${#lines[$i]} characters long: [${lines[$i]}]"
done
[ "${lines[4]:21}" = "$expect1" ] || fail "record line 1: [${lines[4]:21}] expected [$expect1]"
[ "${lines[5]:21}" = "$expect2" ] || fail "record line 2: [${lines[5]:21}] expected [$expect2]"

echo "PASS"
