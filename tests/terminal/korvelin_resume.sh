#!/usr/bin/env bash
# KORVELIN under tmux runs the differential OList unattended and is killed
# with SIGKILL at several points of the run: as the journal is put in place,
# as a record line is synced, and as one is written (strace's fault
# injection puts the kill there). Each new start opens the same data file
# and list, answers Y to "Resume at entry N of M?" and goes on. At the end
# the data file must hold every entry exactly once, in the list's order,
# and nothing but whole lines. Usage: korvelin_resume.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" resume
command -v strace >/dev/null 2>&1 || { echo "skipped: strace is not installed"; exit 77; }
strace -f -qq -o /dev/null true 2>/dev/null || { echo "skipped: strace cannot trace here"; exit 77; }
dir=$(cd "$dir" && pwd -P)   # strace names files by their real path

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

# One start, under the command words given (strace's with its kill point).
start() {
  tmux -L "$sock" kill-session -t km >/dev/null 2>&1
  tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$dir" \
    "$* '$bin/korvelin'; echo \"KORVELIN ENDED \$?\"; sleep 60" || fail "tmux would not start"
  wait_for "What is the current Scale setting?" 30
  keys 1 Enter
  # Unattended OList is off at every start.
  choose M-s "Unattended OList" u
  wait_for "UNATTENDED OLIST"
  choose M-f "Exit" o
  wait_for "Enter output file name:"
  keys night Enter
}

# The kill points, one for each start but the last: strace's words. The
# leak check of a sanitized build cannot run under ptrace.
traced="env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null"
kills=("$traced -e trace=rename -e inject=rename:signal=KILL:when=4"
  "$traced -e trace=fsync -e inject=fsync:signal=KILL:when=8"
  "$traced -P $data -e trace=write -e inject=write:signal=KILL:when=5")

# The first start: a new data file, the list from its first entry.
start "${kills[0]}"
wait_for "File NIGHT.RAW opened."
choose M-f "Exit" l
wait_for "Enter OList name:"
keys delcep Enter
wait_for "OList DELCEP.OLS opened."
choose M-r "Run OList" o
for prompt in "Observer name:" "Telescope:" "Conditions:" "Use data file compression [y/N]?"; do
  wait_for "$prompt"
  keys Enter
done

for ((k = 1; k <= ${#kills[@]}; k++)); do
  wait_for "KORVELIN ENDED 137" 20
  done_before=$(records)
  ((done_before < total)) || fail "the list ran to its end before its kill"
  start "${kills[$k]:-}"
  wait_for "File NIGHT.RAW exists."
  keys Enter
  wait_for "File NIGHT.RAW opened."
  choose M-f "Exit" l
  wait_for "Enter OList name:"
  keys delcep Enter
  next=$((done_before + 1))
  wait_for "Resume at entry $next of $total? <[Y]/N>"
  keys Enter
  wait_for "OList DELCEP.OLS opened at entry $next."
  choose M-r "Run OList" o
done
wait_for "OList Complete." 60
choose M-f "Exit" x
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
