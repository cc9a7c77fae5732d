#!/usr/bin/env bash
# Idle cost of a program on a real terminal: starts it in tmux, leaves it
# alone for 10 s and prints its CPU share and the bytes it wrote to the
# terminal per second. Target: at most 1% of one core and 200 bytes/s while
# only the clock changes.
# Usage: bash bench/idle.sh BIN_DIR SOURCE_DIR [program]   (default korvelin-termcheck)
set -u
bin=${1:?usage: idle.sh BIN_DIR SOURCE_DIR [program]}
source_dir=${2:?usage: idle.sh BIN_DIR SOURCE_DIR [program]}
program=${3:-korvelin-termcheck}
bin=$(cd "$bin" 2>/dev/null && pwd) || { echo "idle: no such directory ${1}"; exit 0; }
source_dir=$(cd "$source_dir" && pwd)
seconds=${IDLE_SECONDS:-10}
settle=${IDLE_SETTLE:-3}

if ! command -v tmux >/dev/null 2>&1; then
  echo "idle: tmux is not installed; no figures"
  exit 0
fi
path="$bin/$program"
if [ ! -x "$path" ]; then
  echo "idle: $program is not built yet ($path); no figures"
  exit 0
fi

work=$(mktemp -d)
site="$work/site"
mkdir -p "$site"
socket="korvelin-idle-$$"
tm() { env -u TMUX tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT

# The programs run in an observing directory of their own.
case "$program" in
  korvelin|marquel)
    for f in "$source_dir"/site/*; do [ -f "$f" ] && cp "$f" "$site/"; done
    if [ -x "$bin/korvelin-mkhelp" ] && [ -f "$source_dir/site/KORVELIN.HLP.src" ]; then
      "$bin/korvelin-mkhelp" "$source_dir/site/KORVELIN.HLP.src" "$site/KORVELIN.HLP" >/dev/null 2>&1
    fi
    ;;
esac

: > "$work/out"
tm new-session -d -s idle -x 80 -y 25 -c "$site" \
  "exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color '$path'"
tm pipe-pane -t idle "cat >> '$work/out'"
pid=$(tm display-message -p -t idle '#{pane_pid}')

ticks() {  # utime + stime of the process, in clock ticks
  local stat
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# Waits until the pane shows a text, then types keys (tmux key names).
answer() {
  local text=$1; shift
  for _ in $(seq 1 100); do
    tm capture-pane -p -t idle 2>/dev/null | grep -qF -- "$text" && { tm send-keys -t idle "$@"; return 0; }
    sleep 0.1
  done
  echo "idle: $program never showed \"$text\"; no figures"
  tm capture-pane -p -t idle 2>/dev/null | sed 's/^/  | /'
  exit 1
}

# Bring the program to where an observer leaves it waiting.
case "$program" in
  korvelin)   # the main loop, after the scale question
    answer "What is the current Scale setting?" 1 Enter ;;
  marquel)    # the object prompt of a first block
    answer "Press any key to continue" Space
    answer "OList File Name:" I D L E Enter
    answer "Filter sequence to use:" B V Enter
    answer "Is this okay?" y
    answer "differential photometry block" n Enter
    answer "Next Object:>" ;;
esac

sleep "$settle"   # start-up drawing is not idling
if ! t1=$(ticks); then
  echo "idle: $program ended during start-up; no figures"
  tm capture-pane -p -t idle 2>/dev/null | sed 's/^/  | /'
  exit 1
fi
b1=$(stat -c %s "$work/out")
s1=$(date +%s.%N)
sleep "$seconds"
if ! t2=$(ticks); then
  echo "idle: $program ended while idle; no figures"
  exit 1
fi
b2=$(stat -c %s "$work/out")
s2=$(date +%s.%N)
hz=$(getconf CLK_TCK)

awk -v p="$program" -v t=$((t2 - t1)) -v hz="$hz" -v b=$((b2 - b1)) -v s1="$s1" -v s2="$s2" 'BEGIN {
  span = s2 - s1
  cpu = 100 * t / hz / span
  rate = b / span
  printf "idle: %s for %.1f s: CPU %.2f%% of one core (target <= 1%%), %.1f bytes/s to the terminal (target <= 200)\n", p, span, cpu, rate
  if (cpu > 1 || rate > 200) print "idle: over target"
}'
