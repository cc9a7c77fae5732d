#!/usr/bin/env bash
# The terminal check under tmux: frames as box characters, Alt+x, Escape and
# F1 as their key texts, a click at row 1 column 5, and after q the terminal
# back on its normal screen in cooked mode. Then the other ways out: a window
# too small and large again, stop and continue, SIGTERM and a crash signal,
# each leaving the terminal in order.
# Usage: bash termcheck.sh BIN_DIR SOURCE_DIR
set -u
bin=${1:?usage: termcheck.sh BIN_DIR SOURCE_DIR}
program="$bin/korvelin-termcheck"

if ! command -v tmux >/dev/null 2>&1; then
  echo "skipped: tmux is not installed"
  exit 77
fi
if [ ! -x "$program" ]; then
  echo "FAIL: $program has not been built"
  exit 1
fi

socket="korvelin-termcheck-$$"
work=$(mktemp -d)
tm() { env -u TMUX tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
target=
screen() { tm capture-pane -p -t "$target" 2>/dev/null; }
pane() { tm display-message -p -t "$target" "$1" 2>/dev/null; }

# Polls until the command succeeds; 10 s at most.
until_true() {
  local i
  for i in $(seq 1 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}
shows() { screen | grep -qF -- "$1"; }
pane_is() { [ "$(pane "$1")" = "$2" ]; }

expect() {
  local what=$1 text=$2
  if until_true shows "$text"; then
    echo "ok: $what"
  else
    fail "$what: '$text' did not show; the pane held:"
    screen | sed 's/^/  | /'
  fi
}

# Starts the check in a session of that name. The pane then reports the exit
# status and the tty's modes and stays open, so the state after the end can
# be looked at.
start() {
  target=$1
  cat > "$work/$target.sh" <<SCRIPT
"$program" 2> "$work/$target.err"
echo "termcheck ended with \$?"
stty -a > "$work/$target.stty" 2>&1
echo "stty done"
exec sleep 600
SCRIPT
  tm new-session -d -s "$target" -x 100 -y 30 \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color bash $work/$target.sh"
  expect "the check starts" "KORVELIN terminal check"
}

# After the program ended: the status, the normal screen, cursor and mouse
# modes, and a cooked tty.
given_back() {
  local how=$1 status=$2
  expect "$how: the program ended with $status" "termcheck ended with $status"
  expect "$how: the pane's shell ran on" "stty done"
  if pane_is '#{alternate_on}' 0; then
    echo "ok: $how: back on the normal screen"
  else
    fail "$how: still on the alternate screen"
  fi
  local flags
  flags=$(pane '#{cursor_flag} #{mouse_any_flag} #{mouse_button_flag} #{mouse_standard_flag} #{mouse_sgr_flag}')
  if [ "$flags" = "1 0 0 0 0" ]; then
    echo "ok: $how: cursor shown, mouse reporting off"
  else
    fail "$how: cursor and mouse flags are '$flags', expected '1 0 0 0 0'"
  fi
  local modes="$work/$target.stty"
  if grep -qE '(^|[ ;])icanon' "$modes" && grep -qE '(^|[ ;])echo([ ;]|$)' "$modes" &&
     grep -qE '(^|[ ;])isig' "$modes"; then
    echo "ok: $how: the tty is in cooked mode again"
  else
    fail "$how: the tty is not back in cooked mode:"
    sed 's/^/  | /' "$modes"
  fi
}

# The program's process in the pane (the pane runs a shell around it).
program_pid() { pgrep -P "$(pane '#{pane_pid}')" | head -1; }
stopped() { [ "$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null)" = T ]; }

# --- keys, mouse and q ---
start keys
expect "frames show as box characters" "╔═"
if shows "╚═"; then echo "ok: the frame closes"; else fail "no bottom of the frame"; fi
if pane_is '#{alternate_on}' 1; then echo "ok: on the alternate screen"; else fail "not on the alternate screen"; fi

tm send-keys -t keys a
expect "a gives 61" "key: 61"
tm send-keys -t keys M-x
expect "Alt+x gives 00 2D" "key: 00 2D"
tm send-keys -t keys Escape
expect "Escape gives 1B" "key: 1B"
tm send-keys -t keys F1
expect "F1 gives 00 3B" "key: 00 3B"
tm send-keys -t keys -l $'\e[<0;5;1M'
expect "a left press at row 1, column 5" "mouse: buttons 1 x 32 y 0"
tm send-keys -t keys -l $'\e[<0;5;1m'
expect "the release" "mouse: buttons 0 x 32 y 0"
tm send-keys -t keys q
given_back "q" 0

# --- resize, stop and continue, SIGTERM ---
start signals
tm resize-window -t signals -x 60 -y 20
expect "a small window shows a notice" "Window too small: 60 x 20"
tm resize-window -t signals -x 100 -y 30
expect "large again, the frame is back" "╔═"
pid=$(program_pid)
kill -TSTP "$pid"
if until_true stopped "$pid" && pane_is '#{alternate_on}' 0; then
  echo "ok: SIGTSTP stops with the normal screen back"
else
  fail "SIGTSTP: stopped $(stopped "$pid" && echo yes || echo no), alternate screen $(pane '#{alternate_on}')"
fi
kill -CONT "$pid"
if until_true pane_is '#{alternate_on}' 1; then
  echo "ok: SIGCONT returns to the alternate screen"
else
  fail "SIGCONT did not return to the alternate screen"
fi
expect "SIGCONT redraws everything" "╔═"
tm send-keys -t signals b
expect "keys are read again after SIGCONT" "key: 62"
kill -TERM "$pid"
given_back "SIGTERM" 143

# --- a crash signal ---
start crash
kill -SEGV "$(program_pid)"
if until_true shows "termcheck ended with"; then
  if shows "termcheck ended with 0"; then fail "SIGSEGV: the program ended with status 0"; fi
fi
expect "SIGSEGV: the pane's shell ran on" "stty done"
if pane_is '#{alternate_on}' 0 && grep -qE '(^|[ ;])icanon' "$work/crash.stty"; then
  echo "ok: SIGSEGV: normal screen and cooked tty"
else
  fail "SIGSEGV: the terminal was not given back"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
