#!/usr/bin/env bash
# KORVELIN killed with SIGKILL at random moments during SlowMode intervals
# and OList runs, over and over, each new run appending to the same data
# file: afterwards every line of every file must be whole and well formed.
# Lanes of their own (a directory and a tmux session each) run side by side
# so that the start-ups (the stepper calibration and homing) overlap.
# The moments are drawn from a fixed seed; the verdict does not depend on
# where they fall. Usage: korvelin_kill9.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" kill9

lanes=10
kills_per_lane=6    # 60 kills in all
rm -rf "${dir:?}"/*

# A list of one object through five filters, twenty times over: it outlasts
# any run before its kill.
olist() {
  printf 'FILE=KILL.OLS     ;USED AS SCHEDULE FOR OBJECTS\r\nCAT OBJECT     FLT\r\n'
  for _ in $(seq 20); do
    for f in U B V R I; do printf ' A VEGA         %s\r\n' "$f"; done
  done
}

lane_screen() { tmux -L "$sock" capture-pane -p -t "lane$1" 2>/dev/null; }
lane_keys() { tmux -L "$sock" send-keys -t "lane$1" "${@:2}"; sleep 0.2; }
lane_dead() { [ "$(tmux -L "$sock" display-message -p -t "lane$1" '#{pane_dead}' 2>/dev/null)" = 1 ]; }

# Waits for a text in a lane; 1 when the program has died instead, 2 on a timeout.
lane_wait() {
  local n=$1 text=$2 limit=${3:-20} i
  for ((i = 0; i < limit * 5; i++)); do
    if lane_screen "$n" | grep -qF -- "$text"; then return 0; fi
    if lane_dead "$n"; then return 1; fi
    sleep 0.2
  done
  return 2
}

# Types an answer and waits until the question has gone (or the program).
answer() {
  local n=$1 question=$2 i
  lane_keys "$n" "${@:3}"
  for ((i = 0; i < 25; i++)); do
    lane_screen "$n" | grep -qF -- "$question" || return 0
    lane_dead "$n" && return 0
    sleep 0.2
  done
}

# Answers whatever the program asks next, until it has died.
drive() {
  local n=$1 kind=$2 text compression=n
  ((n % 4 < 2)) && compression=y
  while ! lane_dead "$n"; do
    text=$(lane_screen "$n")
    case $text in
      *"Observer name:"*) answer "$n" "Observer name:" kill Enter ;;
      *"Telescope:"*) answer "$n" "Telescope:" t Enter ;;
      *"Conditions:"*) answer "$n" "Conditions:" c Enter ;;
      *"Use data file compression"*) answer "$n" "Use data file compression" "$compression" Enter ;;
      *"Enter Object name:"*)
        if [ "$kind" = slow ]; then answer "$n" "Enter Object name:" VEGA Enter; else answer "$n" "Enter Object name:" Enter; fi ;;
      *"Enter Catalog:"*) answer "$n" "Enter Catalog:" Enter ;;
      *"Enter new interval (1-4):"*)
        if [ "$kind" = slow ]; then answer "$n" "Enter new interval" 4 Enter; else answer "$n" "Enter new interval" 1 Enter; fi ;;
      *"Enter comments for observation:"*) answer "$n" "Enter comments for observation:" ok Enter ;;
      *"Interval Reading Complete."*) lane_keys "$n" M-r; answer "$n" "Interval Reading Complete." r ;;
      *) sleep 0.2 ;;
    esac
  done
}

# One lane: start, open the data file (appending after the first run), start
# a run, kill the program at a random moment of it; again and again.
lane() {
  local n=$1 kind=$2 k pid delay started text i
  RANDOM=$((n * 7919 + 17))
  for ((k = 1; k <= kills_per_lane; k++)); do
    if ((k == 1)); then
      tmux -L "$sock" new-session -d -s "lane$n" -x 80 -y 25 -c "$dir/lane$n" "exec '$bin/korvelin'" || return 1
      tmux -L "$sock" set-option -t "lane$n" remain-on-exit on >/dev/null
    else
      tmux -L "$sock" respawn-pane -k -t "lane$n" -c "$dir/lane$n" "exec '$bin/korvelin'" || return 1
    fi
    lane_wait "$n" "What is the current Scale setting?" 40 || { echo "lane $n: no start"; return 1; }
    lane_keys "$n" 1 Enter
    lane_keys "$n" M-f
    lane_wait "$n" "Exit" || { echo "lane $n: no File menu"; return 1; }
    lane_keys "$n" o
    lane_wait "$n" "Enter output file name:" || return 1
    lane_keys "$n" data Enter
    if [ -e "$dir/lane$n/DATA.RAW" ] && lane_wait "$n" "exists." 3; then lane_keys "$n" Enter; fi
    lane_wait "$n" "File DATA.RAW opened." || { echo "lane $n: no data file"; return 1; }
    if [ "$kind" = slow ]; then
      lane_keys "$n" M-r
      lane_wait "$n" "Run SlowMode" || return 1
      lane_keys "$n" r
      started="Running SlowMode."
    else
      lane_keys "$n" M-f
      lane_wait "$n" "Exit" || return 1
      lane_keys "$n" l
      lane_wait "$n" "Enter OList name:" || return 1
      lane_keys "$n" kill Enter
      # A run killed before left its journal: go on where it stopped.
      for ((i = 0; i < 50; i++)); do
        text=$(lane_screen "$n")
        [[ $text == *"OList KILL.OLS opened"* ]] && break
        [[ $text == *"Resume at entry"* ]] && lane_keys "$n" Enter
        sleep 0.2
      done
      lane_wait "$n" "OList KILL.OLS opened" || { echo "lane $n: no OList"; return 1; }
      lane_keys "$n" M-r
      lane_wait "$n" "Run OList" || return 1
      lane_keys "$n" o
      started="Running OList."
    fi
    pid=$(tmux -L "$sock" display-message -p -t "lane$n" '#{pane_pid}')
    # The moment: from the start of the run, up to nine seconds into it
    # (a reading every two seconds, the questions between them).
    delay=$((RANDOM % 9000))
    (
      for ((i = 0; i < 200; i++)); do
        lane_screen "$n" | grep -qF -- "$started" && break
        sleep 0.1
      done
      sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
      kill -KILL "$pid" 2>/dev/null && echo "$pid" >>"$dir/killed"
    ) &
    drive "$n" "$kind"
    wait
    echo kill >>"$dir/kills"
  done
}

for ((n = 0; n < lanes; n++)); do
  mkdir -p "$dir/lane$n"
  cp -r "$src"/site/. "$dir/lane$n"/
  olist >"$dir/lane$n/KILL.OLS"
done
: >"$dir/kills"
started_at=$SECONDS
pids=()
for ((n = 0; n < lanes; n++)); do
  if ((n % 2 == 0)); then lane "$n" slow & else lane "$n" olist & fi
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ "$status" -eq 0 ] || fail "a lane did not run to its end"
# The board lock files of the programs killed here: nothing would take them
# over, the lanes' directories go with the test.
for lock in /run/lock/pmx-board-sim-*.lock "${XDG_RUNTIME_DIR:-/nonexistent}"/pmx-board-sim-*.lock \
  /tmp/pmx-board-sim-*.lock; do
  [ -f "$lock" ] && read -r holder _ <"$lock" && grep -qx "$holder" "$dir/killed" 2>/dev/null &&
    flock -n "$lock" rm -f "$lock"
done

# Every line: the four header lines at the start of a file, or a record of
# 96 characters in the data file's columns, each ended by CR LF.
record='^ [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} A    VEGA      ( [A-Za-z]|[A-Za-z][A-Za-z ]|  )( {6}[0-9]| {5}[0-9]{2}| {4}[0-9]{3}| {3}[0-9]{4}| {2}[0-9]{5}| >65535){4} {3}1 1 {4}(ok| {2}) {18}$'
header=(' FILENAME=DATA.RAW              RAW OUTPUT DATA FILE FROM "'
  ' UT DATE= '
  ' CONDITIONS=C'
  ' MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS')
kills=$(wc -l <"$dir/kills")
checked=0 partial=0 bad=0 records=0
for ((n = 0; n < lanes; n++)); do
  file="$dir/lane$n/DATA.RAW"
  [ -f "$file" ] || fail "lane $n left no DATA.RAW"
  if [ -s "$file" ] && [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" != 0d0a ]; then
    partial=$((partial + 1))
    echo "lane $n: the file ends in part of a line: [$(tail -c 60 "$file" | cat -A)]"
  fi
  i=0 opening=1
  while IFS= read -r line || [ -n "$line" ]; do
    checked=$((checked + 1))
    whole=1
    [[ $line == *$'\r' ]] || whole=0
    line=${line%$'\r'}
    if ((whole && opening && i < 4)) && [[ $line == "${header[$i]}"* ]]; then
      :
    elif ((whole)) && [ "${#line}" -eq 96 ] && [[ $line =~ $record ]]; then
      opening=0
      records=$((records + 1))
    else
      opening=0
      bad=$((bad + 1))
      echo "lane $n, line $((i + 1)) is not a whole record: [$(printf '%s' "$line" | cat -A)]"
    fi
    i=$((i + 1))
  done <"$file"
done
echo "kills: $kills, lines checked: $checked ($records records), partial lines: $partial, malformed lines: $bad," \
  "$((SECONDS - started_at)) s"
[ "$kills" -ge 50 ] || fail "only $kills kills"
[ "$records" -gt 0 ] || fail "no record was written at all"
[ "$partial" -eq 0 ] && [ "$bad" -eq 0 ] || fail "partial or malformed lines"
echo "PASS"
