#!/usr/bin/env bash
# KORVELIN under tmux: start-up and the scale question, a click on "Setup"
# and on "Toggle Night Mode" turns the screen red on black, then Alt+f and x
# end the program with the terminal given back as it was.
# Usage: korvelin_menu.sh BIN_DIR SOURCE_DIR
. "$(dirname "$0")/korvelin_session.bash" "${1:-}" "${2:-}" menu || exit 1

# Waits until the coloured screen matches (or with "!" does not match) a
# Perl regular expression.
wait_colours() {
  local negate=$1 pattern=$2 what=$3 i
  for ((i = 0; i < 100; i++)); do
    if coloured | grep -qP -- "$pattern"; then
      [ "$negate" = "!" ] || return 0
    else
      [ "$negate" = "!" ] && return 0
    fi
    sleep 0.1
  done
  fail "$what"
}

# A left click (press and release) at a cell, as an xterm SGR mouse report.
click() {
  local column=$1 row=$2
  tmux -L "$sock" send-keys -t km -l $'\e'"[<0;${column};${row}M"
  sleep 0.1
  tmux -L "$sock" send-keys -t km -l $'\e'"[<0;${column};${row}m"
  sleep 0.3
}

# Row and column (from 1) where a text first shows on the screen.
find_text() {
  local text=$1 row=0 line prefix
  while IFS= read -r line; do
    row=$((row + 1))
    if [[ $line == *"$text"* ]]; then
      prefix=${line%%"$text"*}
      echo "$row $((${#prefix} + 1))"
      return 0
    fi
  done < <(screen)
  return 1
}

blue_background='\e\[([0-9]*;)*(44|48;5;4)(;[0-9]*)*m'
red_foreground='\e\[([0-9]*;)*(31|91|38;5;1|38;5;9)(;[0-9]*)*m'

tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$dir" "bash --norc --noprofile" ||
  fail "tmux would not start"
sleep 0.5
keys "stty -g >stty.before; '$bin/korvelin'; echo \"KORVELIN ENDED \$?\"; stty -g >stty.after" Enter

wait_for "What is the current Scale setting?" 30
keys 10 Enter
wait_for "Instrument Status"
wait_for "Count Status"
wait_colours "" "$blue_background" "the windows are not blue before night mode"

# Setup's title starts in column 38 of the menu bar.
click 38 1
wait_for "Toggle Night Mode"
read -r row column < <(find_text "Toggle Night Mode") || fail "no Toggle Night Mode item"
click $((column + 2)) "$row"
wait_for "Instrument Status"
wait_colours "!" "$blue_background" "blue is still on the screen after Toggle Night Mode"
wait_colours "" "$red_foreground" "no red text after Toggle Night Mode"
tr -d '\r' <"$dir/DPARMS.CFG" | grep -qx "NightMode" || fail "DPARMS.CFG does not say NightMode"

keys M-f
wait_for "Exit"
keys x
wait_for "KORVELIN ENDED 0" 10
for ((i = 0; i < 50; i++)); do [ -s "$dir/stty.after" ] && break; sleep 0.1; done
cmp -s "$dir/stty.before" "$dir/stty.after" ||
  fail "terminal modes changed: $(cat "$dir/stty.before") -> $(cat "$dir/stty.after")"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
[ "$(pane '#{mouse_any_flag}')" = 0 ] || fail "mouse reporting is still on"
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"

echo "PASS"
