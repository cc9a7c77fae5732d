#!/usr/bin/env bash
# KORVELIN as a new user meets it: installed into a temporary prefix,
# korvelin --init makes an empty directory ready (and a second run keeps
# what is there), started in an empty directory it names the remedy after
# the missing-file text, and started in the new directory under tmux it
# reaches the scale question, opens F1 help from the installed help file,
# and exits cleanly with the terminal given back.
# Usage: installed_session.sh BIN_DIR SOURCE_DIR BUILD_DIR
. "$(dirname "$0")/../terminal/korvelin_session.bash" "${1:-}" "${2:-}" installed
build=${3:?BUILD_DIR}

prefix="$dir/prefix"
cmake --install "$build" --prefix "$prefix" >"$dir/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$dir/install.log")"
korvelin="$prefix/bin/korvelin"
# The installed help file, marked so the test sees that it is the one shown.
sed 's/^This is the guide to KORVELIN/This is THE GUIDE to KORVELIN/' \
  "$prefix/share/korvelin/KORVELIN.HLP.src" >"$dir/marked.src"
"$prefix/bin/korvelin-mkhelp" "$dir/marked.src" "$prefix/share/korvelin/KORVELIN.HLP" ||
  fail "the installed help compiler refused the marked help source"

# --- korvelin --init into a directory that does not exist yet ---
night="$dir/night"
"$korvelin" --init "$night" >"$dir/init.out" 2>&1 || fail "korvelin --init failed: $(cat "$dir/init.out")"
for file in "$src"/site/*.CFG "$src"/site/*.OLS; do
  name=$(basename "$file")
  grep -qx "  wrote $name" "$dir/init.out" || fail "--init did not say it wrote $name: $(cat "$dir/init.out")"
  cmp -s "$file" "$night/$name" || fail "--init: $name is not the installed template"
done
[ -e "$night/KORVELIN.HLP" ] && fail "--init copied the help file, which is read from the installation"
grep -q "help file is read from $prefix/share/korvelin/KORVELIN.HLP" "$dir/init.out" ||
  fail "--init did not say where the help file is read from: $(cat "$dir/init.out")"

# A second run keeps the observer's own files as they are.
printf 'NightMode\r\n' >"$dir/own"
cat "$night/DPARMS.CFG" >>"$dir/own"
cp "$dir/own" "$night/DPARMS.CFG"
"$korvelin" --init "$night" >"$dir/again.out" 2>&1 || fail "a second korvelin --init failed"
grep -q "kept  DPARMS.CFG" "$dir/again.out" || fail "the second --init did not say it kept DPARMS.CFG"
grep -q "wrote" "$dir/again.out" && fail "the second --init wrote over files: $(cat "$dir/again.out")"
cmp -s "$dir/own" "$night/DPARMS.CFG" || fail "the second --init changed DPARMS.CFG"
cp "$src/site/DPARMS.CFG" "$night/DPARMS.CFG"
echo "ok: korvelin --init writes the templates and keeps what is there"

# --- an empty directory: the missing-file text and the remedy ---
mkdir "$dir/empty"
tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$dir/empty" \
  "'$korvelin'; echo \"KORVELIN ENDED \$?\"; sleep 600" || fail "tmux would not start"
wait_for "KORVELIN ENDED 2" 20
wait_for "Fatal error: The file FILTERS.CFG is not in the current directory."
screen | grep -A1 '^the disk\.$' | grep -qF '"korvelin --init ." copies the installed templates into this directory.' ||
  fail "no remedy line after the missing-file text"
tmux -L "$sock" kill-session -t km
echo "ok: an empty directory names the remedy"

# --- the installed KORVELIN in the new directory ---
tmux -L "$sock" new-session -d -s km -x 80 -y 25 -c "$night" "bash --norc --noprofile" ||
  fail "tmux would not start"
sleep 0.5
keys "stty -g >'$dir/stty.before'; '$korvelin'; echo \"KORVELIN ENDED \$?\"; stty -g >'$dir/stty.after'" Enter
wait_for "What is the current Scale setting?" 30
keys 1 Enter
wait_for "Instrument Status"
keys F1
wait_for "This is THE GUIDE to KORVELIN"
keys q
for ((i = 0; i < 50; i++)); do screen | grep -q "THE GUIDE" || break; sleep 0.1; done
screen | grep -q "THE GUIDE" && fail "the help did not close"
keys M-f
wait_for "Exit"
keys x
wait_for "KORVELIN ENDED 0" 10
for ((i = 0; i < 50; i++)); do [ -s "$dir/stty.after" ] && break; sleep 0.1; done
cmp -s "$dir/stty.before" "$dir/stty.after" || fail "the terminal modes changed"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
[ "$(pane '#{mouse_any_flag}#{mouse_button_flag}')" = 00 ] || fail "mouse reporting is still on"
echo "ok: the installed KORVELIN runs, shows the installed help and exits cleanly"
echo "PASS"
