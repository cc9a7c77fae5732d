#!/usr/bin/env bash
# One board, one owner: KORVELIN in a tmux pane holds the simulated board of
# its observing directory, so the driver's connect there is refused with
# who holds it; once KORVELIN has ended the driver connects, and a KORVELIN
# started then is refused in one line with its own exit status.
. "$(dirname "$0")/indi_session.bash" "$1" "$2" lock
if ! command -v tmux >/dev/null 2>&1; then echo "skip: no tmux"; exit $Skip; fi
if [ ! -x "$bin/korvelin" ]; then echo "skip: no $bin/korvelin"; exit $Skip; fi
export LC_ALL=C.UTF-8
sock="km-indi-lock-$$"
extra_cleanup="tmux -L $sock kill-server >/dev/null 2>&1"

screen() { tmux -L "$sock" capture-pane -p -J -t km; }
wait_for() {
  local text=$1 limit=${2:-15} i
  for ((i = 0; i < limit * 10; i++)); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  echo "---- screen ----"; screen
  fail "the screen never showed \"$text\""
}

tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$site" \
  "exec '$bin/korvelin'" || fail "tmux would not start"
tmux -L "$sock" set-option -t km remain-on-exit on >/dev/null
korvelin=$(tmux -L "$sock" display-message -p -t km '#{pane_pid}')
wait_for "What is the current Scale setting?" 30

start_server
set_prop "CONNECTION.CONNECT=On"
wait_until "$(state CONNECTION)==3" 10
said "is in use by korvelin (pid $korvelin)"
grep -o 'message="[^"]*in use by korvelin[^"]*"' "$dir/monitor.log" | head -n 1 |
  grep -qF "the simulated board at &amp;H300 in $(cd "$site" && pwd -P) is in use by korvelin (pid $korvelin)" ||
  fail "the refusal does not name the board: $(grep -o 'message="[^"]*in use[^"]*"' "$dir/monitor.log" | head -n 1)"
[ "$(get_prop CONNECTION.CONNECT)" = Off ] || fail "the driver connected to a board KORVELIN holds"

# KORVELIN ends (a hang-up, as when its terminal goes): the board is free.
kill -HUP "$korvelin"
for ((i = 0; i < 150; i++)); do
  [ "$(tmux -L "$sock" display-message -p -t km '#{pane_dead}')" = 1 ] && break
  sleep 0.1
done
[ "$(tmux -L "$sock" display-message -p -t km '#{pane_dead}')" = 1 ] || fail "KORVELIN did not end on SIGHUP"
set_prop "CONNECTION.CONNECT=On"
wait_until "$(value CONNECTION.CONNECT)==1 && $(state CONNECTION)==1" 30

# Now KORVELIN is the second: one line, exit status 7, the terminal untouched.
driver=$(pgrep -P "$server" -f indi_pmx_photometer | head -n 1)
[ -n "$driver" ] || fail "no driver process under indiserver"
tmux -L "$sock" respawn-pane -k -t km -c "$site" \
  "'$bin/korvelin'; echo \"KORVELIN ENDED \$?\"; sleep 60" || fail "tmux would not start KORVELIN again"
wait_for "KORVELIN ENDED 7" 15
screen | grep -qxF "korvelin: the simulated board at &H300 in $(cd "$site" && pwd -P) is in use by indi_pmx_photometer (pid $driver)" ||
  { screen; fail "KORVELIN's refusal is not the one line expected"; }

# Two drivers on one board: the second is refused as well.
first_port=$port
first_server=$server
server=""
monitor_first=$monitor
monitor=""
start_server
set_prop "CONNECTION.CONNECT=On"
wait_until "$(state CONNECTION)==3" 10
said "is in use by indi_pmx_photometer (pid $driver)"
stop_server
server=$first_server
port=$first_port
monitor=$monitor_first
[ "$(get_prop CONNECTION.CONNECT)" = On ] || fail "the first driver lost its connection"
echo "PASS"
