#!/usr/bin/env bash
# KORVELIN killed at every step that changes a file in a short unattended
# OList run: at each write to the data file, each fsync and each rename
# (the OList journal and every other whole-file replacement), one run for
# each, the kill put there by strace's fault injection. After each kill the
# data file must hold whole lines only; a new start on the same data file
# and list must then go on where the killed run stopped, so that in the end
# every entry of the list is in the file exactly once, in the list's order.
# The same for a SlowMode interval with compressed lines: after each kill
# whole lines only, and a new start appends a whole interval. And for
# DPARMS.CFG replaced on Setup > Toggle Night Mode: after each kill it is
# the old file or the new one, whole.
# The program runs on the test clock: nothing here waits for real time.
# Usage: korvelin_kill_points.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" killpoints
command -v strace >/dev/null 2>&1 || { echo "skipped: strace is not installed"; exit 77; }
strace -f -qq -o /dev/null true 2>/dev/null || { echo "skipped: strace cannot trace here"; exit 77; }
dir=$(cd "$dir" && pwd -P)   # strace names files by their real path
rm -rf "${dir:?}"/*
lanes=${KM_KILL_LANES:-6}
run_list=1
# The leak check of a sanitized build cannot run under ptrace: off for the
# traced runs only.
traced=(env ASAN_OPTIONS=detect_leaks=0 strace -f -qq)

# Three entries through three filters, told apart in the data file by their
# filter letters.
entries=(' A VEGA         U' ' A VEGA         B' ' A VEGA         V')
total=${#entries[@]}
site() {
  mkdir -p "$1"
  cp -r "$src"/site/. "$1"/
  rm -f "$1/SKY.CFG"
  printf '* exact counts\r\nNOISE = OFF\r\nDARK = 0\r\n' >"$1/SIMBOARD.CFG"
  { printf 'FILE=KILL.OLS     ;USED AS SCHEDULE FOR OBJECTS\r\nCAT OBJECT     FLT\r\n'
    printf '%s\r\n' "${entries[@]}"; } >"$1/KILL.OLS"
}

lane_screen() { tmux -L "$sock" capture-pane -p -t "$1" 2>/dev/null; }
# How the program in a lane ended, as the shell saw it (128 + the signal
# for one killed), written by the lane's shell: tmux does not always learn
# the status of a traced program that has ended.
lane_dead() { [ -s "$dir/$1.status" ]; }
lane_status() {
  local i
  for ((i = 0; i < 200; i++)); do
    lane_dead "$1" && { cat "$dir/$1.status"; return; }
    sleep 0.05
  done
  echo none
}
# Waits for a text; 1 when the program has died instead, 2 after 20 s.
lane_wait() {
  local lane=$1 text=$2 i
  for ((i = 0; i < 400; i++)); do
    lane_screen "$lane" | grep -qF -- "$text" && return 0
    lane_dead "$lane" && return 1
    sleep 0.05
  done
  echo "$lane: the screen never showed \"$text\""; lane_screen "$lane"
  return 2
}
lane_keys() { tmux -L "$sock" send-keys -t "$1" "${@:2}"; }
# A menu item: the menu by its Alt key, then the item by its letter.
lane_menu() { lane_keys "$1" "$2"; lane_wait "$1" "$3" || return; lane_keys "$1" "$4"; }

# File > Exit, unless the program has died already; 1 when it does not end.
lane_exit() {
  local lane=$1 i
  lane_dead "$lane" && return 0
  lane_menu "$lane" M-f "Exit" x || return $(($? - 1))
  for ((i = 0; i < 200; i++)); do lane_dead "$lane" && return 0; sleep 0.05; done
  echo "$lane: KORVELIN did not end after File > Exit"
  return 1
}

# Types an answer and waits until the question has gone (or the program).
lane_answer() {
  local lane=$1 question=$2 i
  lane_keys "$lane" "${@:3}"
  for ((i = 0; i < 100; i++)); do
    lane_screen "$lane" | grep -qF -- "$question" || return 0
    lane_dead "$lane" && return 0
    sleep 0.02
  done
}

# A SlowMode interval of four readings of VEGA into compressed lines, with
# a comment; 1 when something unexpected showed.
slowmode_interval() {
  local lane=$1 text i
  lane_menu "$lane" M-r "Run SlowMode" r || return $(($? - 1))
  for ((i = 0; i < 800; i++)); do
    text=$(lane_screen "$lane")
    case $text in
      *"Interval Reading Complete."*) return 0 ;;
      *"Observer name:"*) lane_answer "$lane" "Observer name:" Enter ;;
      *"Telescope:"*) lane_answer "$lane" "Telescope:" Enter ;;
      *"Conditions:"*) lane_answer "$lane" "Conditions:" Enter ;;
      *"Use data file compression"*) lane_answer "$lane" "Use data file compression" y Enter ;;
      *"Enter Object name:"*) lane_answer "$lane" "Enter Object name:" VEGA Enter ;;
      *"Enter Catalog:"*) lane_answer "$lane" "Enter Catalog:" A Enter ;;
      *"Enter new interval (1-4):"*) lane_answer "$lane" "Enter new interval" 4 Enter ;;
      *"Enter comments for observation:"*) lane_answer "$lane" "Enter comments for observation:" ok Enter ;;
    esac
    lane_dead "$lane" && return 0
    sleep 0.05
  done
  echo "$lane: the interval never completed"; lane_screen "$lane"
  return 1
}

# One start of KORVELIN in directory $1 (its tmux session has the same
# name), under the command words that follow (strace's), driven through the
# list to File > Exit; the list is run unless run_list is 0. A lane whose
# name begins with "slow" takes a SlowMode interval instead. Returns 0 when
# the program ran its course or died on the way, 1 when it showed
# something unexpected; lane_status then tells how it ended.
drive() {
  local lane=$1 wrapper=${*:2} text i
  tmux -L "$sock" kill-session -t "$lane" >/dev/null 2>&1
  rm -f "$dir/$lane.status"
  tmux -L "$sock" new-session -d -s "$lane" -x 80 -y 25 -c "$dir/$lane" \
    "$wrapper '$bin/korvelin'; echo \$? >'$dir/$lane.status'; sleep 600" || return 1
  lane_wait "$lane" "What is the current Scale setting?" || return $(($? - 1))
  lane_keys "$lane" 1 Enter
  if [[ $lane == parms* ]]; then
    lane_menu "$lane" M-s "Toggle Night Mode" t || return $(($? - 1))
    sleep 0.3
    lane_exit "$lane"
    return
  fi
  lane_menu "$lane" M-s "Unattended OList" u || return $(($? - 1))
  lane_wait "$lane" "UNATTENDED OLIST" || return $(($? - 1))
  lane_menu "$lane" M-f "Exit" o || return $(($? - 1))
  lane_wait "$lane" "Enter output file name:" || return $(($? - 1))
  lane_keys "$lane" night Enter
  for ((i = 0; i < 400; i++)); do
    text=$(lane_screen "$lane")
    [[ $text == *"File NIGHT.RAW opened."* ]] && break
    [[ $text == *"File NIGHT.RAW exists."* ]] && { lane_keys "$lane" Enter; sleep 0.1; }
    lane_dead "$lane" && return 0
    sleep 0.05
  done
  if [[ $lane == slow* ]]; then
    slowmode_interval "$lane" || return 1
    lane_exit "$lane"
    return
  fi
  lane_menu "$lane" M-f "Exit" l || return $(($? - 1))
  lane_wait "$lane" "Enter OList name:" || return $(($? - 1))
  lane_keys "$lane" kill Enter
  for ((i = 0; i < 400; i++)); do
    text=$(lane_screen "$lane")
    [[ $text == *"OList KILL.OLS opened"* ]] && break
    [[ $text == *"Resume at entry"* ]] && { lane_keys "$lane" Enter; sleep 0.1; }
    lane_dead "$lane" && return 0
    sleep 0.05
  done
  # A list that had run to its end is only opened: its journal goes.
  if ((run_list == 0)); then
    [[ $text != *"opened at entry"* ]] || { echo "$lane: a list run to its end was resumed"; return 1; }
  else
    lane_menu "$lane" M-r "Run OList" o || return $(($? - 1))
  fi
  # The header's questions, when the file is new: their defaults.
  for ((i = 0; i < 400 && run_list; i++)); do
    text=$(lane_screen "$lane")
    [[ $text == *"OList Complete."* ]] && break
    case $text in
      *"Observer name:"* | *"Telescope:"* | *"Conditions:"* | *"Use data file compression"*)
        lane_keys "$lane" Enter; sleep 0.1 ;;
    esac
    lane_dead "$lane" && return 0
    sleep 0.05
  done
  lane_exit "$lane"
}

records() {
  if [ -f "$1" ]; then tr -d '\r' <"$1" | tail -n +5 | grep -c .; else echo 0; fi
}

# Whole lines only: four header lines first, then record lines of 96
# characters in the data file's columns, each ended by CR LF. Prints what
# is wrong; nothing when all is well.
whole_lines() {
  local file=$1 i=0 line
  local stamp='^ [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} A    VEGA      '
  local header=(' FILENAME=NIGHT.RAW' ' UT DATE= ' ' CONDITIONS=' ' MO-DY-YEAR    UT    CAT  OBJECT     F')
  [ -s "$file" ] || return 0
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
    echo "the file ends in part of a line: [$(tail -c 60 "$file" | cat -A)]"
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line != *$'\r' ]]; then
      echo "line $((i + 1)) has no CR LF: [$(printf '%s' "$line" | cat -A)]"
    else
      line=${line%$'\r'}
      line=${line#@$'\b'}   # an append marks its first line so
      if ((i < 4)); then
        [[ $line == "${header[$i]}"* ]] || echo "header line $((i + 1)): [$line]"
      elif [ "${#line}" -ne 96 ] || ! [[ $line =~ $stamp ]]; then
        echo "line $((i + 1)) is not a record: [$(printf '%s' "$line" | cat -A)]"
      fi
    fi
    i=$((i + 1))
  done <"$file"
}

# Every entry once, in the list's order.
every_entry_once() {
  local file=$1 lines i want
  mapfile -t lines < <(tr -d '\r' <"$file" | tail -n +5)
  [ "${#lines[@]}" -eq "$total" ] || { echo "${#lines[@]} records, not $total"; return; }
  for i in "${!entries[@]}"; do
    want="${entries[$i]:1:1}    ${entries[$i]:3:10} ${entries[$i]:16:1}"
    [ "${lines[$i]:21:17}" = "$want" ] || [ "${lines[$i]:23:17}" = "$want" ] ||
      echo "record $((i + 1)) is [${lines[$i]:21:17}], not [$want]"
  done
}

# The run counted: which writes, syncs and renames it makes.
trace=(-e trace=write,fsync,fdatasync,rename,renameat,renameat2 -y)
site "$dir/census"
drive census "${traced[@]}" "${trace[@]}" -o "$dir/census.trace" || fail "the run without a kill went wrong"
[ "$(lane_status census)" = 0 ] || fail "the run without a kill ended with $(lane_status census)"
[ -z "$(every_entry_once "$dir/census/NIGHT.RAW")" ] || fail "the run without a kill: $(every_entry_once "$dir/census/NIGHT.RAW")"
writes=$(grep -cE "write\([0-9]+<$dir/census/NIGHT.RAW>" "$dir/census.trace")
syncs=$(grep -cE '(fsync|fdatasync)\(' "$dir/census.trace")
renames=$(grep -cE 'rename(at2?)?\(' "$dir/census.trace")
echo "a run writes the data file $writes times, syncs $syncs times and renames $renames times"
((writes >= total + 1 && syncs >= total + 1 && renames >= total)) || fail "the run did less than it should"

site "$dir/slowcensus"
drive slowcensus "${traced[@]}" "${trace[@]}" -o "$dir/slowcensus.trace" || fail "the interval without a kill went wrong"
[ "$(lane_status slowcensus)" = 0 ] || fail "the interval without a kill ended with $(lane_status slowcensus)"
[ -z "$(whole_lines "$dir/slowcensus/NIGHT.RAW")" ] || fail "the interval without a kill: $(whole_lines "$dir/slowcensus/NIGHT.RAW")"
interval_lines=$(records "$dir/slowcensus/NIGHT.RAW")
slow_writes=$(grep -cE "write\([0-9]+<$dir/slowcensus/NIGHT.RAW>" "$dir/slowcensus.trace")
slow_syncs=$(grep -cE '(fsync|fdatasync)\(' "$dir/slowcensus.trace")
echo "an interval writes $interval_lines lines in $slow_writes writes and syncs $slow_syncs times"
((interval_lines >= 1 && slow_writes >= 2)) || fail "the interval did less than it should"

site "$dir/parmscensus"
drive parmscensus "${traced[@]}" "${trace[@]}" -o "$dir/parmscensus.trace" || fail "the night mode without a kill went wrong"
[ "$(lane_status parmscensus)" = 0 ] || fail "the night mode without a kill ended with $(lane_status parmscensus)"
cmp -s "$dir/parmscensus/DPARMS.CFG" "$src/site/DPARMS.CFG" && fail "Toggle Night Mode did not change DPARMS.CFG"
parms_syncs=$(grep -cE '(fsync|fdatasync)\(' "$dir/parmscensus.trace")
parms_renames=$(grep -cE 'rename(at2?)?\(' "$dir/parmscensus.trace")
echo "DPARMS.CFG is replaced with $parms_syncs syncs and $parms_renames renames"
((parms_renames >= 1)) || fail "DPARMS.CFG was not replaced"

# The kill points: a name and strace's words for each.
points=()
for ((n = 1; n <= writes; n++)); do points+=("write$n"); done
for ((n = 1; n <= syncs; n++)); do points+=("sync$n"); done
for ((n = 1; n <= renames; n++)); do points+=("rename$n"); done
for ((n = 1; n <= slow_writes; n++)); do points+=("slowwrite$n"); done
for ((n = 1; n <= slow_syncs; n++)); do points+=("slowsync$n"); done
for ((n = 1; n <= parms_syncs; n++)); do points+=("parmssync$n"); done
for ((n = 1; n <= parms_renames; n++)); do points+=("parmsrename$n"); done

# strace's words for a kill point, into the caller's inject: its kind
# (write to the data file, sync, rename) and its number among them.
inject_for() {
  local point=$1 n=${1//[a-z]/}
  case ${point//[0-9]/} in
    *write) inject=(-P "$dir/$point/NIGHT.RAW" -e trace=write -e "inject=write:signal=KILL:when=$n") ;;
    *sync) inject=(-e trace=fsync,fdatasync -e "inject=fsync,fdatasync:signal=KILL:when=$n") ;;
    *rename) inject=(-e trace=rename,renameat,renameat2 -e "inject=rename,renameat,renameat2:signal=KILL:when=$n") ;;
  esac
}

# One kill point: a run killed there, the file checked, a new start to the
# end, the file checked again. Its findings go to $dir/POINT.result.
kill_point() {
  local point=$1 inject status problems
  case $point in
    slow*) slow_point "$point"; return ;;
    parms*) parms_point "$point"; return ;;
  esac
  inject_for "$point"
  site "$dir/$point"
  {
    drive "$point" "${traced[@]}" -o /dev/null "${inject[@]}" || echo "killed run: the driver went wrong"
    status=$(lane_status "$point")
    [ "$status" = 137 ] || echo "killed run: exit status $status, not 137"
    problems=$(whole_lines "$dir/$point/NIGHT.RAW")
    [ -z "$problems" ] || echo "after the kill: $problems"
    # A list that had run to its end before the kill is not run again.
    if [ -e "$dir/$point/NIGHT.RAW.JNL" ] || [ "$(records "$dir/$point/NIGHT.RAW")" -lt "$total" ]; then
      run_list=1
      [ "$(records "$dir/$point/NIGHT.RAW")" -lt "$total" ] || run_list=0
      drive "$point" env || echo "resumed run: the driver went wrong"
      status=$(lane_status "$point")
      [ "$status" = 0 ] || echo "resumed run: exit status $status"
    fi
    problems=$(whole_lines "$dir/$point/NIGHT.RAW")
    [ -z "$problems" ] || echo "at the end: $problems"
    problems=$(every_entry_once "$dir/$point/NIGHT.RAW")
    [ -z "$problems" ] || echo "at the end: $problems"
    [ ! -e "$dir/$point/NIGHT.RAW.JNL" ] || echo "at the end: the journal is still there"
  } >"$dir/$point.result" 2>&1
  tmux -L "$sock" kill-session -t "$point" >/dev/null 2>&1
}

# The same for an interval: a new start appends one whole interval to
# whatever the killed one left.
slow_point() {
  local point=$1 inject status problems before after
  inject_for "$point"
  site "$dir/$point"
  {
    drive "$point" "${traced[@]}" -o /dev/null "${inject[@]}" || echo "killed run: the driver went wrong"
    status=$(lane_status "$point")
    [ "$status" = 137 ] || echo "killed run: exit status $status, not 137"
    problems=$(whole_lines "$dir/$point/NIGHT.RAW")
    [ -z "$problems" ] || echo "after the kill: $problems"
    before=$(records "$dir/$point/NIGHT.RAW")
    drive "$point" env || echo "new run: the driver went wrong"
    status=$(lane_status "$point")
    [ "$status" = 0 ] || echo "new run: exit status $status"
    problems=$(whole_lines "$dir/$point/NIGHT.RAW")
    [ -z "$problems" ] || echo "at the end: $problems"
    after=$(records "$dir/$point/NIGHT.RAW")
    [ "$after" -eq $((before + interval_lines)) ] ||
      echo "at the end: $after records, not $before and an interval's $interval_lines"
  } >"$dir/$point.result" 2>&1
  tmux -L "$sock" kill-session -t "$point" >/dev/null 2>&1
}

# DPARMS.CFG after a kill while it is replaced: the old file or the new.
parms_point() {
  local point=$1 inject status
  inject_for "$point"
  site "$dir/$point"
  {
    drive "$point" "${traced[@]}" -o /dev/null "${inject[@]}" || echo "killed run: the driver went wrong"
    status=$(lane_status "$point")
    [ "$status" = 137 ] || echo "killed run: exit status $status, not 137"
    cmp -s "$dir/$point/DPARMS.CFG" "$src/site/DPARMS.CFG" || cmp -s "$dir/$point/DPARMS.CFG" "$dir/parmscensus/DPARMS.CFG" ||
      echo "DPARMS.CFG is neither the old file nor the new: [$(cat -A "$dir/$point/DPARMS.CFG" 2>&1 | head -c 300)]"
  } >"$dir/$point.result" 2>&1
  tmux -L "$sock" kill-session -t "$point" >/dev/null 2>&1
}

started_at=$SECONDS
running=0
for point in "${points[@]}"; do
  kill_point "$point" &
  running=$((running + 1))
  if ((running >= lanes)); then wait -n; running=$((running - 1)); fi
done
wait
failed=0
for point in "${points[@]}"; do
  if [ -s "$dir/$point.result" ]; then
    failed=$((failed + 1))
    echo "---- killed at $point ----"
    cat "$dir/$point.result"
  fi
done
echo "kill points: ${#points[@]} (${points[*]}), failed: $failed, $((SECONDS - started_at)) s"
[ "$failed" -eq 0 ] || fail "$failed kill points left the files wrong"
echo "PASS"
