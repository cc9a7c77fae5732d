#!/usr/bin/env bash
# KORVELIN under tmux runs the differential OList unattended and is killed
# with SIGKILL at several moments of the run; each new start opens the same
# data file and list, answers Y to "Resume at entry N of M?" and goes on. At
# the end the data file must hold every entry exactly once, in the list's
# order, and nothing but whole lines. Usage: korvelin_resume.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" resume

# The fixed rates of the board, not the simulated sky of the moment.
rm -f "$dir/SKY.CFG"
cat >"$dir/SIMBOARD.CFG" <<'EOF'
* simulated board for the resume terminal test
NOISE = OFF
DARK = 0
EOF

# The differential list of the observing directory: comparison, variable
# and check star in turn through B and V, with sky readings.
list="$dir/DELCEP.OLS"
[ -f "$list" ] || fail "no DELCEP.OLS in the observing directory"
mapfile -t entries < <(tr -d '\r' <"$list" | tail -n +3)
total=${#entries[@]}
data="$dir/NIGHT.RAW"

records() {
  if [ -f "$data" ]; then tr -d '\r' <"$data" | tail -n +5 | grep -c .; else echo 0; fi
}

# Waits until the data file holds at least $1 record lines.
wait_records() {
  local want=$1 i
  for ((i = 0; i < 600; i++)); do
    [ "$(records)" -ge "$want" ] && return 0
    sleep 0.05
  done
  fail "NIGHT.RAW never reached $want record lines"
}

start() {
  tmux -L "$sock" kill-session -t km >/dev/null 2>&1
  tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$dir" \
    "'$bin/korvelin'; echo \"KORVELIN ENDED \$?\"; sleep 60" || fail "tmux would not start"
  wait_for "What is the current Scale setting?" 30
  pid=$(pgrep -P "$(pane '#{pane_pid}')" -x korvelin) || fail "no korvelin process in the pane"
  keys 1 Enter
  # Unattended OList is off at every start.
  keys M-s
  wait_for "Unattended OList"
  keys u
  wait_for "UNATTENDED OLIST"
  keys M-f
  wait_for "Exit"
  keys o
  wait_for "Enter output file name:"
  keys night Enter
}

# The first start: a new data file, the list from its first entry.
start
wait_for "File NIGHT.RAW opened."
keys M-f
wait_for "Exit"
keys l
wait_for "Enter OList name:"
keys delcep Enter
wait_for "OList DELCEP.OLS opened."
keys M-r
wait_for "Run OList"
keys o
for prompt in "Observer name:" "Telescope:" "Conditions:" "Use data file compression [y/N]?"; do
  wait_for "$prompt"
  keys Enter
done

# Killed: the moment a record line has come, during the pause before the
# next gate, and during a gate.
for delay in 0 0.6 1.5; do
  wait_records $(($(records) + 2))
  sleep "$delay"
  kill -KILL "$pid"
  wait_for "KORVELIN ENDED 137" 10
  done_before=$(records)
  start
  wait_for "File NIGHT.RAW exists."
  keys Enter
  wait_for "File NIGHT.RAW opened."
  keys M-f
  wait_for "Exit"
  keys l
  wait_for "Enter OList name:"
  keys delcep Enter
  next=$((done_before + 1))
  wait_for "Resume at entry $next of $total? <[Y]/N>"
  keys Enter
  wait_for "OList DELCEP.OLS opened at entry $next."
  keys M-r
  wait_for "Run OList"
  keys o
done
wait_for "OList Complete." 60
keys M-f
wait_for "Exit"
keys x
wait_for "KORVELIN ENDED 0" 10

[ ! -e "$data.JNL" ] || fail "the journal is still there after the list's end"
mapfile -t lines < <(tr -d '\r' <"$data")
[ "${#lines[@]}" -eq $((4 + total)) ] || fail "NIGHT.RAW has ${#lines[@]} lines, not $((4 + total)): $(cat -A "$data")"
[ "$(tail -c 2 "$data" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "NIGHT.RAW does not end with a whole line"
stamp='^ [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} '
for i in "${!entries[@]}"; do
  line=${lines[$((4 + i))]}
  # An append leaves "@" and a backspace in front of its first line.
  line=${line#@$'\b'}
  [ "${#line}" -eq 96 ] || fail "record $((i + 1)) is ${#line} characters long: [$line]"
  [[ $line =~ $stamp ]] || fail "record $((i + 1)) has no date and time: [$line]"
  entry=${entries[$i]}
  # Catalog, object and filter letter, as the record line lays them out.
  want="${entry:1:1}    ${entry:3:10} ${entry:16:1}"
  [ "${line:21:17}" = "$want" ] || fail "record $((i + 1)): [${line:21:17}] expected [$want]"
done

echo "PASS"
