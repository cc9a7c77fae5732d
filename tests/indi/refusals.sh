#!/usr/bin/env bash
# What a client on the network may not make the driver do: write a file
# outside the observing directory, one of the directory's own files, through
# a link or over a file that is not ours; move the observing directory; take
# a text longer than its column. Each is refused in Alert with the reason,
# and every file is left as it was. An end signal keeps a series' points.
. "$(dirname "$0")/indi_session.bash" "$1" "$2" refusals

# A night's data file, notes, and a link to a data file outside.
printf ' FILENAME=OCCULT.RAW              RAW OUTPUT DATA FILE FROM "PMX3"\r\n' >"$site/OCCULT.RAW"
echo "my notes" >"$site/NOTES.TXT"
mkdir "$dir/outside"
printf ' FILENAME=ELSEWHERE.RAW\r\n' >"$dir/outside/ELSEWHERE.RAW"
ln -s "$dir/outside/ELSEWHERE.RAW" "$site/LINKED.RAW"
# Every file but the data file readings go to, and what it holds.
sums() { find "$site" "$dir/outside" -type f ! -name OCCULT.RAW ! -name KEPT.RAW -print0 | sort -z | xargs -0 md5sum; }
before=$(sums)
start_server

# Before connecting: the trace and the observing directory.
alert "BOARD_TRACE.FILE=OCCULT.RAW" BOARD_TRACE "No board trace OCCULT.RAW: it exists and is not a board trace: choose a new name."
alert "BOARD_TRACE.FILE=DPARMS.CFG" BOARD_TRACE "No board trace DPARMS.CFG: it is one of the observing directory&apos;s own files."
alert "BOARD_TRACE.FILE=LINKED.RAW" BOARD_TRACE "No board trace LINKED.RAW: it is a link, and the driver follows none."
[ -z "$(get_prop BOARD_TRACE.FILE)" ] || fail "a refused trace name was kept"
observing=$(cd "$site" && pwd -P)
send_xml "<newTextVector device='$P' name='OBSERVING_DIR'><oneText name='DIR'>$dir/outside</oneText></newTextVector>"
# libindi itself turns it away, read-only as the driver defines it.
for ((i = 0; i < 20; i++)); do grep -q "Cannot set read-only property OBSERVING_DIR" "$dir/server.log" && break; sleep 0.1; done
grep -q "Cannot set read-only property OBSERVING_DIR" "$dir/server.log" || fail "OBSERVING_DIR was not refused"
[ "$(get_prop OBSERVING_DIR.DIR)" = "$observing" ] || fail "the observing directory is $(get_prop OBSERVING_DIR.DIR)"

set_prop "CONNECTION.CONNECT=On"
wait_until "$(value CONNECTION.CONNECT)==1 && $(state CONNECTION)==1" 30

# Data files: only ours, only here.
alert "PMX_DATA_FILE.FILE=dparms.cfg" PMX_DATA_FILE "No data file DPARMS.CFG: it is one of the observing directory&apos;s own files."
alert "PMX_DATA_FILE.FILE=KORVELIN.HLP.src" PMX_DATA_FILE "No data file KORVELIN.HLP.SRC: it is one of the observing directory&apos;s own files."
alert "PMX_DATA_FILE.FILE=LINKED.RAW" PMX_DATA_FILE "No data file LINKED.RAW: it is a link, and the driver follows none."
alert "PMX_DATA_FILE.FILE=notes.txt" PMX_DATA_FILE "No data file NOTES.TXT: it exists and is not a KORVELIN data file."
alert "PMX_DATA_FILE.FILE=/tmp/night" PMX_DATA_FILE "Data files are written in the observing directory: a name without a directory."
[ -z "$(get_prop PMX_DATA_FILE.FILE)" ] || fail "a refused data file name was kept"

# Texts longer than their columns, refused before anything echoes them.
for long in "OBJECT OBJECT_NAME 10" "PMX_DATA_FILE COMMENTS 20" "PMX_DATA_FILE OBSERVER 40"; do
  set -- $long
  send_xml "<newTextVector device='$P' name='$1'><oneText name='$2'>@LONG@</oneText></newTextVector>" 200000
  said "$2 takes at most $3 characters; 200000 were sent."
  wait_until "$(state "$1")==3" 5
done
[ -z "$(get_prop OBJECT.OBJECT_NAME)" ] || fail "the long object name was kept"
grep -q "restart" "$dir/server.log" && fail "the driver was restarted"

# The night's own file takes readings, with the gate's true seconds.
set_prop "PMX_DATA_FILE.FILE=occult"
said "Readings go to OCCULT.RAW."
set_prop "FILTER_SLOT.FILTER_SLOT_VALUE=3"
wait_until "$(value FILTER_SLOT.FILTER_SLOT_VALUE)==3 && $(state FILTER_SLOT)==1" 10
for gate in 0.5:6000:'  .5' 1.5:18000:' 1.5' 0.001:12:'.001' 0.0015:24:'.002'; do
  IFS=: read -r seconds count column <<<"$gate"
  lines=$(wc -l <"$site/OCCULT.RAW")
  set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=$seconds"
  wait_until "$(value PMX_READING.COUNT)==$count && $(state PMX_INTEGRATION)==1" 10
  [ "$(get_prop PMX_READING.RATE)" = 12000 ] || fail "a $seconds s reading has the rate $(get_prop PMX_READING.RATE)"
  for ((i = 0; i < 20; i++)); do [ "$(wc -l <"$site/OCCULT.RAW")" -gt "$lines" ] && break; sleep 0.1; done
  record=$(tail -n 1 "$site/OCCULT.RAW" | tr -d '\r')
  [ "${record:66:4}" = "$column" ] || fail "a $seconds s reading is written with the integration \"${record:66:4}\": $record"
done
said "Count 24 through filter 3. The gate runs 0.002 s, in whole milliseconds."

# An end signal in the middle of a series: the points counted so far are
# in the data file when the driver has ended.
set_prop "PMX_DATA_FILE.FILE=kept"
set_prop "PMX_SERIES.SERIES_POINTS;SERIES_MS=3000;5"
wait_until "$(state PMX_SERIES)==2" 5
sleep 1
driver=$(pgrep -P "$server" -f indi_pmx_photometer) || fail "no driver under the server"
kill -TERM "$driver"
for ((i = 0; i < 50; i++)); do kill -0 "$driver" 2>/dev/null || break; sleep 0.1; done
kill -0 "$driver" 2>/dev/null && fail "the driver did not end on SIGTERM"
[ -f "$site/KEPT.RAW" ] || fail "the series' points were lost"
points=$(grep -c '^ *[0-9]\+  [0-9][0-9]:' "$site/KEPT.RAW")
[ "$points" -gt 10 ] && [ "$points" -lt 3000 ] || fail "$points points kept of a series broken off after 1 s"

[ "$before" = "$(sums)" ] || fail "a refused request changed a file: $(diff <(echo "$before") <(sums))"
stop_server
echo "PASS"
