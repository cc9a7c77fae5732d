# Shared by the KORVELIN terminal tests: a fresh observing directory copied
# from site/, a tmux server of the test's own, and the helpers that read the
# pane and type into it. Source it with BIN_DIR, SOURCE_DIR and a short name:
#   . korvelin_session.bash "$1" "$2" menu
set -u
bin=${1:?BIN_DIR}
src=${2:?SOURCE_DIR}
name=${3:?name}

if ! command -v tmux >/dev/null 2>&1; then echo "skipped: tmux is not installed"; exit 77; fi
if [ ! -x "$bin/korvelin" ]; then echo "skipped: $bin/korvelin is not built"; exit 77; fi
bin=$(cd "$bin" && pwd)
export LC_ALL=C.UTF-8
# The test clock: the program's waits that only pass time (the stepper,
# the pause before a gate, the gate) end at once. A test that needs real
# time between the program's steps unsets it.
export KM_TEST_CLOCK=1

dir=$(mktemp -d "${TMPDIR:-/tmp}/km-$name-XXXXXX")
sock="km-$name-$$"
cleanup() {
  tmux -L "$sock" kill-server >/dev/null 2>&1
  rm -rf "$dir"
}
trap cleanup EXIT

cp -r "$src"/site/. "$dir"/

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  tmux -L "$sock" capture-pane -p -t km 2>/dev/null
  exit 1
}

screen() { tmux -L "$sock" capture-pane -p -t km; }
coloured() { tmux -L "$sock" capture-pane -p -e -t km; }
pane() { tmux -L "$sock" display-message -p -t km "$1"; }

# Waits until the screen shows the text (fixed string), at most $2 seconds.
wait_for() {
  local text=$1 limit=${2:-15} i
  for ((i = 0; i < limit * 10; i++)); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed \"$text\""
}

# The exit status of the program once it has ended, at most $1 seconds on;
# empty if it has not. The pane's shell writes it to $dir/status (start the
# program as "PROGRAM; echo \$? >'$dir/status'"): tmux marks the pane dead
# when the terminal closes and may learn the status only later, or not at
# all when the end of the process passed it by.
ended_status() {
  local limit=${1:-5} i
  for ((i = 0; i < limit * 20; i++)); do
    [ -s "$dir/status" ] && { cat "$dir/status"; return; }
    sleep 0.05
  done
}

keys() { tmux -L "$sock" send-keys -t km "$@"; sleep 0.3; }

# Opens a menu with its Alt key, waits until one of its items shows, and
# picks an item by its letter: choose M-f "Exit" o.
choose() { keys "$1"; wait_for "$2"; keys "$3"; }
