#!/usr/bin/env bash
# The terminal's description decides how the programs draw, under tmux:
# TERM=dumb and a TERM without a description are refused in one line on
# standard error with status 69 and nothing written to the terminal;
# TERM=vt100 draws KORVELIN in monochrome (reverse video for the menu bar,
# no colour, no alternate screen, no mouse); TERM=xterm-256color in colour
# on the alternate screen with the mouse on.
# Usage: terminal_types.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" types

# Starts a program in a fresh pane with TERM set, every byte it writes to
# the terminal logged in $dir/raw and its standard error in $dir/err.
start() {
  local term=$1 program=$2
  tmux -L "$sock" kill-session -t km >/dev/null 2>&1
  rm -f "$dir/raw" "$dir/err"
  tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$dir" \
    "sleep 0.5; TERM=$term '$program' 2>'$dir/err'; echo \"ENDED \$?\"; sleep 600" || fail "tmux would not start"
  tmux -L "$sock" pipe-pane -t km "cat >>'$dir/raw'"
}

# The SGR parameters of the coloured screen that set a colour.
colour_codes() {
  coloured | perl -ne 'while (/\e\[([0-9;]*)m/g) { for (split /;/, $1) {
    print "$_\n" if /^(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38|48)$/ } }' | sort -u
}

# --- refused: no cursor addressing, no description ---
for case in "dumb korvelin" "dumb marquel" "dumb korvelin-termcheck" "no-such-terminal korvelin"; do
  set -- $case
  start "$1" "$bin/$2"
  wait_for "ENDED 69" 10
  [ "$(wc -l <"$dir/err")" = 1 ] || fail "TERM=$1 $2: not one line on standard error: $(cat "$dir/err")"
  grep -q "^$2: .*TERM=$1" "$dir/err" || fail "TERM=$1 $2: the line does not name the terminal: $(cat "$dir/err")"
  if grep -q $'\e' "$dir/raw"; then fail "TERM=$1 $2: escape sequences reached the terminal: $(cat -v "$dir/raw")"; fi
  [ "$(screen | grep -cv '^$')" = 1 ] || fail "TERM=$1 $2: the pane shows more than the status line"
  echo "ok: TERM=$1 $2 refused: $(cat "$dir/err")"
done

# --- monochrome ---
start vt100 "$bin/korvelin"
wait_for "What is the current Scale setting?" 30
keys 1 Enter
wait_for "Instrument Status"
codes=$(colour_codes)
[ -z "$codes" ] || fail "TERM=vt100: colours on the screen: $(echo $codes)"
coloured | head -1 | grep -q $'\e\\[7m' || fail "TERM=vt100: the menu bar is not in reverse video"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "TERM=vt100: the alternate screen is on"
[ "$(pane '#{mouse_standard_flag}#{mouse_button_flag}#{mouse_sgr_flag}')" = 000 ] ||
  fail "TERM=vt100: mouse reporting is on"
if grep -qP '\e\[\?(1049|1000|1002|1006)h' "$dir/raw"; then
  fail "TERM=vt100: the program asked for the alternate screen or the mouse"
fi
keys M-f
wait_for "Exit"
keys x
wait_for "ENDED 0" 10
screen | grep -q "Instrument Status" && fail "TERM=vt100: the program's screen was left on the terminal"
echo "ok: TERM=vt100 draws in monochrome and leaves a clean terminal"

# --- colour ---
start xterm-256color "$bin/korvelin"
wait_for "What is the current Scale setting?" 30
keys 1 Enter
wait_for "Instrument Status"
codes=$(colour_codes)
echo "$codes" | grep -qx 44 || fail "TERM=xterm-256color: no blue background on the screen (codes: $(echo $codes))"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "TERM=xterm-256color: not on the alternate screen"
[ "$(pane '#{mouse_button_flag}#{mouse_sgr_flag}')" = 11 ] || fail "TERM=xterm-256color: mouse reporting is off"
keys M-f
wait_for "Exit"
keys x
wait_for "ENDED 0" 10
[ "$(pane '#{alternate_on}')" = 0 ] || fail "TERM=xterm-256color: the alternate screen is still on"
echo "ok: TERM=xterm-256color draws in colour on the alternate screen"

echo "PASS"
