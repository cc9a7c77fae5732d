#!/usr/bin/env bash
# KORVELIN under tmux, hung up (SIGHUP) at the comments question of a
# SlowMode interval, with a board trace that cannot be written: the
# interval's readings are in the data file with the comment typed so far,
# and the failed trace was told on the screen and again on standard error.
# Usage: korvelin_hangup.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" hangup
# Real time: the trace's failure is on the screen only while the stepper
# calibrates, which the test clock would pass at once.
unset KM_TEST_CLOCK
[ -w /dev/full ] || { echo "skipped: no /dev/full"; exit 77; }
cat >"$dir/SIMBOARD.CFG" <<'EOF'
* no noise: position 1 gives 1234 pulses a second
NOISE = OFF
DARK = 0
RATE1 = 1234
SCALESWITCH = 1
EOF

tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$dir" \
  "'$bin/korvelin' --board-trace=/dev/full 2>'$dir/stderr.txt'; echo \$? >'$dir/status'; sleep 60" ||
  fail "tmux would not start"

wait_for "Board trace /dev/full not written: No space left on device." 10
wait_for "What is the current Scale setting?" 30
pid=$(pgrep -P "$(pane '#{pane_pid}')" -x korvelin) || fail "no korvelin process in the pane"
keys 1 Enter
choose M-f "Exit" o
wait_for "Enter output file name:"
keys night Enter
wait_for "File NIGHT.RAW opened."
choose M-r "Run SlowMode" r
wait_for "Observer name:"
keys ann Enter
wait_for "Telescope:"
keys t Enter
wait_for "Conditions:"
keys c Enter
wait_for "Use data file compression [y/N]?"
keys y Enter
wait_for "Enter Object name:"
keys VEGA Enter
wait_for "Enter Catalog:"
keys A Enter
wait_for "Enter new interval (1-4):"
keys 2 Enter
wait_for "Enter comments for observation:" 20
keys "thin cl"
wait_for "thin cl"
kill -HUP "$pid"
status=$(ended_status 20)
[ -n "$status" ] || fail "KORVELIN did not end on SIGHUP"
[ "$status" = 129 ] || fail "exit status $status, not 129"

mapfile -t lines < <(tr -d '\r' <"$dir/NIGHT.RAW")
[ "${#lines[@]}" -eq 5 ] || fail "NIGHT.RAW has ${#lines[@]} lines, not 5: $(cat -A "$dir/NIGHT.RAW")"
name=$(grep -v '^[[:space:]]*\*' "$dir/FILTERS.CFG" | head -n 1 | cut -d, -f1 | tr -d '\r' | tr -cd 'A-Za-z')
if [ "${#name}" -eq 1 ]; then code=" $name"; elif [ "$name" = Dark ]; then code=" d"; else code=${name:0:2}; fi
expect="A    VEGA      ${code}   1234   1234      0      0   1 1    thin cl             "
[ "${lines[4]:21}" = "$expect" ] || fail "record line: [${lines[4]:21}] expected [$expect]"
grep -qxF "korvelin: Board trace /dev/full not written: No space left on device." "$dir/stderr.txt" ||
  fail "standard error: $(cat "$dir/stderr.txt")"
echo "PASS"
