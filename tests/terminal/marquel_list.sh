#!/usr/bin/env bash
# MARQUEL on a real terminal (tmux): a two-block list, one ordinary block and
# one differential block, is written and compared byte for byte; the program
# must end, leave its sign-off on the screen and give the terminal back to the
# shell.
# Usage: bash marquel_list.sh BIN_DIR SOURCE_DIR
set -u

BIN_DIR=${1:?usage: marquel_list.sh BIN_DIR SOURCE_DIR}
SOURCE_DIR=${2:?usage: marquel_list.sh BIN_DIR SOURCE_DIR}

if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 77
fi
if [ ! -x "$BIN_DIR/marquel" ]; then
    echo "SKIP: $BIN_DIR/marquel is not built"
    exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/km-marquel-XXXXXX")
SOCKET="km-marquel-$$"
SESSION=marquel

cleanup() {
    tmux -L "$SOCKET" kill-server >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    tmux -L "$SOCKET" capture-pane -p -t "$SESSION" 2>/dev/null
    exit 1
}

# Waits (up to about 10 s) until the pane shows the text.
wait_for() {
    local text=$1 i
    for ((i = 0; i < 200; i++)); do
        if tmux -L "$SOCKET" capture-pane -p -t "$SESSION" 2>/dev/null | grep -qF -- "$text"; then
            return 0
        fi
        sleep 0.05
    done
    fail "the screen never showed \"$text\""
}

# Types literal text, then Enter.
answer() {
    tmux -L "$SOCKET" send-keys -t "$SESSION" -l -- "$1"
    tmux -L "$SOCKET" send-keys -t "$SESSION" Enter
}

key() { tmux -L "$SOCKET" send-keys -t "$SESSION" -l -- "$1"; }

cp "$SOURCE_DIR/site/MARQUEL.CFG" "$WORK/MARQUEL.CFG"

# The shell stays after the program so that its exit status and the state of
# the terminal can be read.
tmux -L "$SOCKET" -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 \
    "cd '$WORK' && '$BIN_DIR/marquel'; echo \"marquel-exit=\$?\"; stty -a | grep -o -- '-\?icanon' > stty.txt; exec sleep 600" \
    || fail "tmux did not start"

wait_for "Press any key to continue"
key " "
wait_for "OList File Name:"
answer "TWO.OLS"
wait_for "File TWO.OLS opened."

# Block 1, ordinary: B and V for VEGA (A) and a sky entry.
wait_for "Filter sequence to use:"
answer "vb"
wait_for "Is this okay? <[Y]/N>"
key "y"
wait_for "differential photometry block"
answer "n"
wait_for "Next Object:>"
answer "Vega"
wait_for "Catalog:"
answer "A"
wait_for "VEGA"
answer "s"
answer "STOP"

# Block 2, differential, stars in COMP.CAT: V, C, K and a sky entry through V.
wait_for "New Block"
wait_for "Filter sequence to use:"
answer "v"
wait_for "Is this okay? <[Y]/N>"
key "y"
wait_for "differential photometry block"
answer "y"
wait_for "COMP.CAT"
answer "y"
wait_for "Variable star:"
answer "rr Lyr"
wait_for "Comparison star:"
answer "HD 12345"
wait_for "Check star:"
answer "HD 54321"
wait_for "V: rr Lyr"
for object in V C K N; do
    answer "$object"
done
answer "END"

wait_for "marquel-exit="
tmux -L "$SOCKET" capture-pane -p -t "$SESSION" | grep -qF "marquel-exit=0" || fail "marquel did not end with status 0"
# The sign-off stays on the normal screen, just above what the shell says next.
tmux -L "$SOCKET" capture-pane -p -t "$SESSION" | grep -B1 -F "marquel-exit=0" | head -1 | grep -qx "xkR - v1.2" \
    || fail "the sign-off did not stay on the screen"

EXPECTED="$WORK/expected"
printf '%s\r\n' \
    "FILE=TWO.OLS     ;USED AS SCHEDULE FOR OBJECTS" \
    "CAT OBJECT     FLT" \
    " A VEGA         B" \
    " A VEGA         V" \
    "   SKY          B" \
    "   SKY          V" \
    " V rr Lyr       V" \
    " C HD 12345     V" \
    " C HD 54321     V" \
    "   SKYNEXT      V" >"$EXPECTED"

[ -f "$WORK/TWO.OLS" ] || fail "TWO.OLS was not written"
if ! cmp -s "$EXPECTED" "$WORK/TWO.OLS"; then
    echo "--- expected ---"; od -c "$EXPECTED"
    echo "--- written ---"; od -c "$WORK/TWO.OLS"
    fail "TWO.OLS differs from the expected list"
fi

# The terminal is back in canonical (cooked) mode.
for ((i = 0; i < 100; i++)); do
    [ -s "$WORK/stty.txt" ] && break
    sleep 0.05
done
grep -qx "icanon" "$WORK/stty.txt" || fail "the terminal was not given back (stty: $(cat "$WORK/stty.txt" 2>/dev/null))"

echo "PASS: marquel wrote a two-block list on a real terminal"
