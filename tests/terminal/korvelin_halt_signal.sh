#!/usr/bin/env bash
# KORVELIN under tmux: SIGUSR1 during an unattended OList run halts it after
# the entry in progress, as F10 does, with "OList Halted.  Data was
# retained."; sent when no list runs, it changes nothing. The program then
# ends through File > Exit. Usage: korvelin_halt_signal.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" halt
command -v strace >/dev/null 2>&1 || { echo "skipped: strace is not installed"; exit 77; }
strace -f -qq -o /dev/null true 2>/dev/null || { echo "skipped: strace cannot trace here"; exit 77; }
dir=$(cd "$dir" && pwd -P)   # strace names files by their real path

# The fixed rates of the board, not the simulated sky of the moment.
rm -f "$dir/SKY.CFG"
{
  printf 'FILE=FOUR.OLS     ;USED AS SCHEDULE FOR OBJECTS\r\n'
  printf 'CAT OBJECT     FLT\r\n'
  for f in U B V R; do printf ' A %-10s   %s\r\n' VEGA "$f"; done
} >"$dir/FOUR.OLS"
data="$dir/NIGHT.RAW"
records() {
  if [ -f "$data" ]; then tr -d '\r' <"$data" | tail -n +5 | grep -c .; else echo 0; fi
}

# The signal comes as the first entry's line is written, which is while
# the second entry is being taken: strace sends it at that write. (The
# leak check of a sanitized build cannot run under ptrace.)
traced="env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -P $data -e trace=write"
tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$dir" \
  "$traced -e inject=write:signal=USR1:when=3 '$bin/korvelin'; echo \"KORVELIN ENDED \$?\"; sleep 60" ||
  fail "tmux would not start"
wait_for "What is the current Scale setting?" 30
tracer=$(pgrep -P "$(pane '#{pane_pid}')" -x strace) || fail "no strace in the pane"
pid=$(pgrep -P "$tracer" -x korvelin) || fail "no korvelin process under strace"
keys 1 Enter
choose M-s "Unattended OList" u
wait_for "UNATTENDED OLIST"
choose M-f "Exit" o
wait_for "Enter output file name:"
keys night Enter
wait_for "File NIGHT.RAW opened."
choose M-f "Exit" l
wait_for "Enter OList name:"
keys four Enter
wait_for "OList FOUR.OLS opened."
choose M-r "Run OList" o
for prompt in "Observer name:" "Telescope:" "Conditions:" "Use data file compression [y/N]?"; do
  wait_for "$prompt"
  keys Enter
done

wait_for "OList Halted.  Data was retained." 20
[ "$(records)" -eq 2 ] || fail "NIGHT.RAW holds $(records) records after the halt, not 2"
# Between runs the signal is ignored and the program goes on.
kill -USR1 "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "SIGUSR1 between runs ended the program"
wait_for "OList Halted.  Data was retained."
choose M-f "Exit" x
wait_for "KORVELIN ENDED 0" 10
[ -e "$data.JNL" ] || fail "a halted list keeps its journal"
echo "PASS"
