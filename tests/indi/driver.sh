#!/usr/bin/env bash
# The driver under indiserver, driven by indi_setprop, indi_getprop and
# indi_eval: a missing board refused, connect, the wheel, an exact reading
# into the data file, a series and its BLOBs, an abort, the bad requests and
# a good reading after them, disconnect.
. "$(dirname "$0")/indi_session.bash" "$1" "$2" driver

start_server

# Position 6 so bright that a 1 s gate runs the pulse counter past 65536.
sed -i 's/^RATE6 = .*/RATE6 = 70000/' "$site/SIMBOARD.CFG"

# A board that does not answer: refused with the reason, and nothing hangs.
sed -i 's/^BOARD = .*/BOARD = MISSING/' "$site/SIMBOARD.CFG"
set_prop "CONNECTION.CONNECT=On"
wait_until "$(state CONNECTION)==3" 10
said "No response from the photometer interface board at &amp;H300."
sed -i 's/^BOARD = .*/BOARD = PRESENT/' "$site/SIMBOARD.CFG"

# Connect: calibration and homing, busy meanwhile; the trace only in the
# observing directory.
alert "BOARD_TRACE.FILE=/tmp/elsewhere" BOARD_TRACE "The board trace is a file of the observing directory"
set_prop "BOARD_TRACE.FILE=trace.txt"
set_prop "CONNECTION.CONNECT=On"
wait_until "$(state CONNECTION)==2" 5
wait_until "$(value CONNECTION.CONNECT)==1 && $(state CONNECTION)==1" 30
[ "$(get_prop FILTER_SLOT.FILTER_SLOT_VALUE)" = 1 ] || fail "the wheel is not at 1 after homing"
[ "$(get_prop FILTER_NAME.FILTER_SLOT_NAME_3)" = V ] || fail "FILTER_NAME does not come from FILTERS.CFG"

# Slot 3: 66 stepper pulses toward the higher positions (direction line low).
mark=$(wc -l <"$site/trace.txt")
set_prop "FILTER_SLOT.FILTER_SLOT_VALUE=3"
wait_until "$(value FILTER_SLOT.FILTER_SLOT_VALUE)==3 && $(state FILTER_SLOT)==1" 10
pulses=$(tail -n +"$((mark + 1))" "$site/trace.txt" | grep -c ' out 0 01$')
[ "$pulses" -eq 66 ] || fail "the move from 1 to 3 gave $pulses pulses, not 66"
tail -n +"$((mark + 1))" "$site/trace.txt" | grep -q ' out 0 03$' && fail "the move to 3 stepped toward 1"

# A 1 s reading through V with the noise off: exactly 12000, into the data file.
set_prop "PMX_DATA_FILE.FILE;OBSERVER;TELESCOPE;CONDITIONS;COMMENTS=night 1;Ada;C14;clear;first light"
said "Readings go to NIGHT1.RAW."
set_prop "OBJECT.OBJECT_NAME;CATALOG=vega;h"
wait_until "$(state OBJECT)==1" 5
set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=1"
wait_until "$(state PMX_INTEGRATION)==2" 5
wait_until "$(state PMX_INTEGRATION)==1" 10
[ "$(get_prop PMX_READING.COUNT)" = 12000 ] || fail "the count is $(get_prop PMX_READING.COUNT), not 12000"
[ "$(get_prop PMX_READING.RATE)" = 12000 ] || fail "the rate is $(get_prop PMX_READING.RATE), not 12000"
[ "$(get_prop PMX_READING.OVERFLOW)" = 0 ] || fail "a 12000 count is flagged as an overflow"
iso=$(get_prop PMX_READING_UT.UT_ISO)
[[ $iso =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z$ ]] || fail "UT_ISO is \"$iso\""
jd=$(get_prop PMX_READING.UT_JD)
python3 - "$iso" "$jd" <<'EOF' || fail "UT_JD $jd is not the time of UT_ISO $iso"
import datetime, sys
iso, jd = sys.argv[1], float(sys.argv[2])
t = datetime.datetime.strptime(iso, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=datetime.timezone.utc)
sys.exit(0 if abs(2440587.5 + t.timestamp() / 86400 - jd) < 1e-6 else 1)
EOF
data=$site/NIGHT1.RAW
[ -f "$data" ] || fail "no data file NIGHT1.RAW"
head -n 1 "$data" | grep -q '^ FILENAME=NIGHT1.RAW              RAW OUTPUT DATA FILE FROM "PMX3"' ||
  fail "the data file's header is $(head -n 1 "$data")"
month=$(date -u -d "${iso:0:10}" +%b | tr a-z A-Z)
printf -v utdate '%s %2d %s' "$month" "$((10#${iso:8:2}))" "${iso:0:4}"
[ "$(sed -n 2p "$data" | tr -d '\r')" = " UT DATE= $utdate   TELESCOPE= C14              OBSERVER= ADA" ] ||
  fail "the header's second line is $(sed -n 2p "$data")"
sed -n 4p "$data" | grep -q '^ MO-DY-YEAR    UT    CAT  OBJECT     F' || fail "no column header in the data file"
record=$(sed -n 5p "$data" | tr -d '\r')
[ "${#record}" -eq 96 ] || fail "the record line has ${#record} characters: $record"
[ "${record:21:1}" = H ] || fail "catalog column: $record"
[ "${record:26:10}" = "VEGA      " ] || fail "object columns: $record"
[ "${record:36:2}" = " V" ] || fail "filter columns: $record"
[ "${record:38:28}" = "  12000      0      0      0" ] || fail "count columns: $record"
[ "${record:66:9}" = "   1 1   " ] || fail "integration and scale columns: $record"
[ "${record:12:8}" = "${iso:11:8}" ] || fail "the record's UT ${record:12:8} is not the reading's ${iso:11:8}"
[ "${record:76:20}" = "first light         " ] || fail "comment columns: $record"
[ -z "$(get_prop PMX_DATA_FILE.COMMENTS)" ] || fail "the comment stays for the next line"

# A series of 100 x 10 ms: the points arrive as BLOBs in the FastMode line
# format and as CSV, and go into the data file after the record.
(cd "$dir/blobs" && exec timeout 60 indi_getprop -p "$port" -m -t 60 \
  "$P.PMX_SERIES_DATA.SERIES_LINES" "$P.PMX_SERIES_CSV.SERIES_CSV") >/dev/null 2>&1 &
blobs=$!
extra_cleanup="kill $blobs 2>/dev/null"
sleep 1
set_prop "PMX_SERIES.SERIES_POINTS;SERIES_MS=100;10"
wait_until "$(value PMX_SERIES_RESULT.POINTS)==100 && $(state PMX_SERIES)==1" 20
lines="$dir/blobs/$P.PMX_SERIES_DATA.SERIES_LINES.txt"
csv="$dir/blobs/$P.PMX_SERIES_CSV.SERIES_CSV.csv"
for ((i = 0; i < 50; i++)); do [ -s "$lines" ] && [ -s "$csv" ] && break; sleep 0.1; done
kill "$blobs" 2>/dev/null
[ -s "$lines" ] || fail "no FastMode lines BLOB"
[ -s "$csv" ] || fail "no CSV BLOB"
slips=$(get_prop PMX_SERIES_RESULT.SLIPS)
python3 - "$lines" "$csv" "$data" "$slips" <<'EOF' || fail "the series' lines are wrong"
import re, sys
lines = open(sys.argv[1], newline="").read().split("\r\n")
assert lines[-1] == "", "the last line has no CR LF"
lines = lines[:-1]
assert len(lines) == 100, f"{len(lines)} lines"
ms = []
for r, line in enumerate(lines, 1):
    m = re.fullmatch(r"   ([ \d]{5})  (\d\d):(\d\d):(\d\d)\.(\d\d\d)  ([ \d]{5})", line)
    assert m, f"line {r}: {line!r}"
    assert int(m[1]) == r and int(m[6]) == 120, f"line {r}: {line!r}"
    ms.append(((int(m[2]) * 60 + int(m[3])) * 60 + int(m[4])) * 1000 + int(m[5]))
# Each point its own gate's end: 11 ms apart, cut to the millisecond, and a
# gate that slipped leaves a gap after it.
steps = [(b - a) % 86400000 for a, b in zip(ms, ms[1:])]
slips = int(sys.argv[4])
assert all(s >= 10 for s in steps), f"points spaced {steps} ms"
assert sum(s > 12 for s in steps) <= slips, f"points spaced {steps} ms with {slips} slips"
if slips == 0:
    assert set(steps) <= {10, 11, 12}, f"points spaced {steps} ms"
    # No drift: the first and last points bound the run to within the
    # millisecond each is cut to and the tick its gate began on.
    span = (ms[-1] - ms[0]) % 86400000
    assert abs(span - 99 * 11) <= 2, f"the points span {span} ms, not 99 x 11"
rows = open(sys.argv[2], newline="").read().split("\r\n")[:-1]
assert rows[0] == "point,ut,count" and len(rows) == 101, rows[:2]
for r, row in enumerate(rows[1:], 1):
    assert row == f"{r},{lines[r - 1][10:22]},120", row
data = open(sys.argv[3], newline="").read().split("\r\n")
# After the record, the series' own header dates it by its first point.
assert re.fullmatch(r'  FILENAME=\S+     FASTMODE OUTPUT FILE FROM "PMX3"  TIMES AT MOST \d+\.\d MS LATE.*', data[5]), data[5]
assert re.fullmatch(r"FILE WRITTEN ON \d\d-\d\d-\d{4}", data[6]), data[6]
assert data[10:110] == lines, "the data file does not hold the series after the record"
EOF

# A new data file whose first use is a series begins with the FastMode header.
set_prop "PMX_DATA_FILE.FILE=fast"
set_prop "PMX_SERIES.SERIES_POINTS;SERIES_MS=3;10"
wait_until "$(value PMX_SERIES_RESULT.POINTS)==3 && $(state PMX_SERIES)==1" 10
python3 - "$site/FAST.RAW" <<'EOF' || fail "FAST.RAW is not a FastMode file: $(head -n 2 "$site/FAST.RAW")"
import re, sys
lines = open(sys.argv[1], newline="").read().split("\r\n")
assert re.fullmatch(r'  FILENAME=FAST.RAW     FASTMODE OUTPUT FILE FROM "PMX3"  TIMES AT MOST \d+\.\d MS LATE.*', lines[0]), lines[0]
assert re.fullmatch(r"FILE WRITTEN ON \d\d-\d\d-\d{4}", lines[1]), lines[1]
assert lines[2:5] == ["", "", "               UT      COUNTS"], lines[2:5]
assert [l[:8] for l in lines[5:8]] == ["       1", "       2", "       3"] and lines[8:] == [""], lines[5:]
EOF
set_prop "PMX_DATA_FILE.FILE=night 1"

# Abort: a 10 s reading ends at once, and not as a reading.
set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=10"
wait_until "$(state PMX_INTEGRATION)==2" 5
set_prop "PMX_ABORT.ABORT=On"
wait_until "$(state PMX_INTEGRATION)==0" 5
said "The reading was aborted."
[ "$(get_prop PMX_READING.COUNT)" = 12000 ] || fail "the aborted reading left a count"

# Bad requests: Alert with the reason; the driver goes on.
alert "PMX_DATA_FILE.FILE=../escape" PMX_DATA_FILE "Data files are written in the observing directory: a name without a directory."
alert "FILTER_SLOT.FILTER_SLOT_VALUE=0" FILTER_SLOT "Error: valid range of filter is from 1 to 10"
alert "FILTER_SLOT.FILTER_SLOT_VALUE=11" FILTER_SLOT "Error: valid range of filter is from 1 to 10"
alert "PMX_INTEGRATION.INTEGRATION_SECONDS=-1" PMX_INTEGRATION "The integration time must be 0.001 to 32 s, in whole milliseconds; -1 s was asked."
alert "PMX_INTEGRATION.INTEGRATION_SECONDS=1e9" PMX_INTEGRATION "The integration time must be 0.001 to 32 s, in whole milliseconds; 1e+09 s was asked."
alert "PMX_INTEGRATION.INTEGRATION_SECONDS=0.0005" PMX_INTEGRATION "The integration time must be 0.001 to 32 s, in whole milliseconds; 0.0005 s was asked."
alert "PMX_SERIES.SERIES_POINTS;SERIES_MS=0;10" PMX_SERIES "A series has 1 to 10000 points; 0 was asked."
set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=2"
wait_until "$(state PMX_INTEGRATION)==2" 5
alert "PMX_SERIES.SERIES_POINTS;SERIES_MS=10;10" PMX_SERIES "No series now: a reading is running."
alert "FILTER_SLOT.FILTER_SLOT_VALUE=2" FILTER_SLOT "The filter cannot move now: a reading is running."
# A second reading asked for is refused, and the one running stays Busy.
before=$(times_said "No reading now: a reading is running.")
set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=1"
said "No reading now: a reading is running." "$before"
[ "$(get_prop PMX_INTEGRATION._STATE)" = Busy ] || fail "a refused second reading left the first $(get_prop PMX_INTEGRATION._STATE)"
wait_until "$(state PMX_INTEGRATION)==1" 10
grep -q "Setting current filter to slot 2" "$dir/monitor.log" && fail "a refused move was announced"
[ "$(get_prop PMX_READING.COUNT)" = 24000 ] || fail "the 2 s reading counted $(get_prop PMX_READING.COUNT)"
[ "$(get_prop FILTER_SLOT.FILTER_SLOT_VALUE)" = 3 ] || fail "a refused move moved the wheel"

# And a good reading after all of them.
set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=0.5"
wait_until "$(state PMX_INTEGRATION)==1 && $(value PMX_READING.COUNT)==6000" 10
# An overflow: OVERFLOW and the reading in Alert, the data file's mark for
# the reading and for each point of a series; then a normal reading again.
set_prop "FILTER_SLOT.FILTER_SLOT_VALUE=6"
wait_until "$(value FILTER_SLOT.FILTER_SLOT_VALUE)==6 && $(state FILTER_SLOT)==1" 10
set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=1"
wait_until "$(state PMX_INTEGRATION)==2" 5
wait_until "$(state PMX_INTEGRATION)==1 && $(value PMX_READING.OVERFLOW)==1 && $(state PMX_READING)==3" 10
said "Counter overflow: 65,536 pulses or more."
record=$(tail -n 1 "$data" | tr -d '\r')
[ "${record:38:7}" = " >65535" ] || fail "the overflowed reading is not marked in the data file: $record"
set_prop "PMX_SERIES.SERIES_POINTS;SERIES_MS=2;1000"
wait_until "$(value PMX_SERIES_RESULT.POINTS)==2 && $(state PMX_SERIES)==1 && $(state PMX_SERIES_RESULT)==3" 10
tail -n 2 "$data" | tr -d '\r' | grep -c '  >65535$' | grep -qx 2 ||
  fail "the overflowed points are not marked: $(tail -n 2 "$data")"
set_prop "FILTER_SLOT.FILTER_SLOT_VALUE=3"
wait_until "$(value FILTER_SLOT.FILTER_SLOT_VALUE)==3 && $(state FILTER_SLOT)==1" 10
set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=1"
wait_until "$(state PMX_INTEGRATION)==2" 5
wait_until "$(state PMX_INTEGRATION)==1 && $(state PMX_READING)==1" 10
[ "$(get_prop PMX_READING.OVERFLOW)" = 0 ] || fail "the overflow stays after a normal reading"
[ "$(get_prop PMX_READING.COUNT)" = 12000 ] || fail "after the overflow the count is $(get_prop PMX_READING.COUNT)"

# OBJECT points the board: the sky beside VEGA shows the sky's light (SKY.CFG),
# VEGA itself, in no list of the sky, the position's rate again.
for object in SKY vega; do
  set_prop "OBJECT.OBJECT_NAME=$object"
  wait_until "$(state OBJECT)==1" 5
  set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=1"
  wait_until "$(state PMX_INTEGRATION)==2" 5
  wait_until "$(state PMX_INTEGRATION)==1" 10
  count=$(get_prop PMX_READING.COUNT)
  case $object in
    SKY) [ "$count" != 12000 ] || fail "pointing at the sky did not reach the board" ;;
    *) [ "$count" = 12000 ] || fail "back on VEGA the count is $count" ;;
  esac
done
said "The telescope points at the sky."
kill -0 "$server" 2>/dev/null || fail "indiserver ended"
grep -q "restart" "$dir/server.log" && fail "the driver was restarted"

# The settings are saved with INDI's configuration and come back with the
# next driver; connect again with the scale mode Auto of DPARMS.CFG, where
# the scale drives the gain lines.
set_prop "CONFIG_PROCESS.CONFIG_SAVE=On"
wait_until "$(state CONFIG_PROCESS)==1" 5
set_prop "CONNECTION.DISCONNECT=On"
wait_until "$(value CONNECTION.DISCONNECT)==1 && $(state CONNECTION)==0" 10
stop_server
sed -i 's/^Manual/Auto/' "$site/DPARMS.CFG"
start_server
[ "$(get_prop BOARD_TRACE.FILE)" = trace.txt ] || fail "the board trace was not kept in the configuration"
set_prop "CONNECTION.CONNECT=On"
wait_until "$(value CONNECTION.CONNECT)==1 && $(state CONNECTION)==1" 30
[ "$(get_prop OBJECT.OBJECT_NAME)" = vega ] || fail "the object was not kept in the configuration"
[ "$(get_prop PMX_DATA_FILE.FILE)" = "night 1" ] || fail "the data file was not kept in the configuration"
mark=$(wc -l <"$site/trace.txt")
set_prop "PMX_SCALE.SCALE_10=On"
wait_until "$(value PMX_SCALE.SCALE_10)==1 && $(state PMX_SCALE)==1" 5
tail -n +"$((mark + 1))" "$site/trace.txt" | grep -q ' out 1 06$' || fail "scale 10 in Auto mode set no gain lines"
# At scale 10 the rate is the count over the seconds and the scale.
set_prop "PMX_INTEGRATION.INTEGRATION_SECONDS=1"
wait_until "$(state PMX_INTEGRATION)==2" 5
wait_until "$(state PMX_INTEGRATION)==1" 10
count=$(get_prop PMX_READING.COUNT)
rate=$(get_prop PMX_READING.RATE)
python3 -c "import sys; sys.exit(0 if abs($count / 10 - $rate) < 1e-6 and $count > 0 else 1)" ||
  fail "at scale 10 the count $count gave the rate $rate"
record=$(tail -n 1 "$site/NIGHT1.RAW" | tr -d '\r')
[ "${record:66:7}" = "   1 10" ] || fail "integration and scale columns at scale 10: $record"

set_prop "CONNECTION.DISCONNECT=On"
wait_until "$(value CONNECTION.DISCONNECT)==1 && $(state CONNECTION)==0" 10
stop_server
echo "PASS"
