#!/usr/bin/env bash
# A robotic night on the real INDI parts, time compressed: indiserver with
# the photometer's driver and indi-bin's telescope, dome and weather
# simulators, and korvelin-robot, all under libfaketime's accelerated clock
# started at a December dusk. Three variable groups and one that cannot be
# taken (its star never rises); a weather alert raised while the second
# group runs and cleared again. The night must take every group within its
# limits, close and park for the weather, go on when it clears, and leave an
# AAVSO report whose magnitudes are those of the simulated sky.
#   robot_night.sh BIN_DIR SOURCE_DIR
set -u
bin=${1:?BIN_DIR}
src=${2:?SOURCE_DIR}
Skip=77
for tool in indiserver indi_setprop indi_simulator_telescope indi_simulator_dome indi_simulator_weather faketime python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skip: no $tool"; exit $Skip; }
done
bin=$(cd "$bin" && pwd)
[ -x "$bin/korvelin-robot" ] && [ -x "$bin/indi_pmx_photometer" ] || { echo "skip: programs not built"; exit $Skip; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/km-robot-XXXXXX")
site=$dir/site
mkdir -p "$site" "$dir/home"
cp -r "$src"/site/. "$site"/
rm -f "$site"/*.src
# Exactly rate x time pulses, so the report can be held to the sky's magnitudes.
sed -i 's/^NOISE = .*/NOISE = OFF/; s/^DARK = .*/DARK = 0/' "$site/SIMBOARD.CFG"
sed -i 's/^SCINTILLATION = .*/SCINTILLATION = OFF/' "$site/SKY.CFG"
# A star that never rises at the site (49.9 degrees north).
cat >>"$site/SKY.CFG" <<'STARS'
STAR = ALF CEN
RA = 14:39:36.5
DEC = -60:50:02
V = 0.01
BV = 0.71
STARS
export HOME=$dir/home
# libindi and libfaketime's clock keep the leak check from ending cleanly.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0:verify_asan_link_order=0

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$site/NIGHT.PLN" <<PLAN
* Three variables of a winter evening, and one that never rises.
PHOTOMETER = PMX Photometer@localhost:$port
MOUNT = Telescope Simulator@localhost:$port
DOME = Dome Simulator@localhost:$port
WEATHER = Weather Simulator@localhost:$port
SUN ALTITUDE = -6
DATA FILE = ROBOT.RAW
OBSERVER = ROBOT
*
GROUP = DEL CEP
VARIABLE = DEL CEP
COMPARISON = ZET CEP
CHECK = EPS CEP
FILTERS = B V
INTEGRATION = 2
READINGS = 2
PRIORITY = 1
AIRMASS = 2
*
GROUP = ALGOL
VARIABLE = BET PER
COMPARISON = KAP PER
SEQUENCE = C S V S C V C V C S
FILTERS = B V
INTEGRATION = 2
READINGS = 2
PRIORITY = 2
*
GROUP = GAM CAS
VARIABLE = GAM CAS
COMPARISON = KAP CAS
SEQUENCE = C S V S C V C V C S
FILTERS = V
INTEGRATION = 2
READINGS = 2
PRIORITY = 3
WINDOW = 16:00-23:00
AIRMASS = 1.5
*
GROUP = NEVER
VARIABLE = ALF CEN
COMPARISON = ALF CEN
SEQUENCE = C V
PRIORITY = 1
PLAN

# The night begins at 15:40 UT on 26 December 2026 and runs forty times
# faster than the wall clock, for every program alike.
start=$(date -u -d '2026-12-26 15:40:00' +%s)
clock="+$((start - $(date +%s))) x40"

# faketime runs its program as a child and does not pass a signal on: the
# server and the robot each run in a process group of their own (setsid),
# led by faketime. Its child is asked to end first, so faketime ends as it
# should and takes its clock's shared memory with it; then whatever is left
# of the group is ended, so no indiserver or driver outlives the test, and
# what a faketime ended by force leaves in /dev/shm goes too.
server=""
robot=""
end_group() {   # the pid of a faketime that leads its group
  local i
  local children
  children=$(cat "/proc/$1/task/$1/children" 2>/dev/null)
  [ -n "$children" ] && kill -TERM $children 2>/dev/null
  for ((i = 0; i < 50; i++)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -- -"$1" 2>/dev/null
  rm -f "/dev/shm/faketime_shm_$1" "/dev/shm/sem.faketime_sem_$1"
}
cleanup() {
  [ -n "$robot" ] && end_group "$robot"
  [ -n "$server" ] && end_group "$server"
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "---- robot ----"; cat "$dir/robot.log" 2>/dev/null | tail -n 40
  echo "---- server ----"; tail -n 20 "$dir/server.log" 2>/dev/null
  exit 1
}

(cd "$site" && exec setsid faketime -f "$clock" indiserver -p "$port" -u "$dir/indiserver" "$bin/indi_pmx_photometer" \
  indi_simulator_telescope indi_simulator_dome indi_simulator_weather) >"$dir/server.log" 2>&1 &
server=$!
for ((i = 0; i < 100; i++)); do
  indi_getprop -p "$port" -t 1 "Weather Simulator.CONNECTION.CONNECT" >/dev/null 2>&1 && break
  sleep 0.1
done
(cd "$site" && exec setsid faketime -f "$clock" "$bin/korvelin-robot" NIGHT.PLN) >"$dir/robot.log" 2>&1 &
robot=$!

logged() { grep -qF -- "$1" "$dir/robot.log"; }
wait_logged() {   # text, seconds of the wall clock
  local i
  for ((i = 0; i < ${2:-60} * 10; i++)); do
    logged "$1" && return 0
    kill -0 "$robot" 2>/dev/null || break
    sleep 0.1
  done
  logged "$1" || fail "the robot never said \"$1\""
}
weather() {   # rain per hour, then a fresh reading of the station
  indi_setprop -p "$port" "Weather Simulator.WEATHER_CONTROL.Precip=$1" >/dev/null &&
    indi_setprop -p "$port" "Weather Simulator.WEATHER_REFRESH.REFRESH=On" >/dev/null || fail "the weather cannot be set"
}

wait_logged "group DEL CEP taken (1 of 1)" 90
wait_logged "chosen ALGOL" 30
weather 10
wait_logged "group ALGOL broken off" 30
wait_logged "dome closed, mount parked" 30
weather 0
wait_logged "the night is over" 120
wait "$robot"
status=$?
rm -f "/dev/shm/faketime_shm_$robot" "/dev/shm/sem.faketime_sem_$robot"
robot=""
[ "$status" -eq 0 ] || fail "the robot ended with status $status"

for line in "chosen DEL CEP: priority 1" "NEVER ALF CEN is below the horizon" "weather: Weather Simulator alert (WEATHER_RAIN_HOUR)" \
  "group ALGOL taken (1 of 1)" "group GAM CAS taken (1 of 1)" "nothing more can be taken tonight: dome closed, mount parked" \
  "the AAVSO report is"; do
  logged "$line" || fail "the robot did not say \"$line\""
done
# The dome was opened again after the alert, before ALGOL was taken.
awk '/broken off/ {b = 1} b && /dome open/ {o = 1} o && /group ALGOL taken/ {t = 1} END {exit !t}' "$dir/robot.log" ||
  fail "the night did not go on after the weather cleared"
logged "ALF CEN" && grep -q "ALF CEN" "$site/ROBOT.RAW" && fail "a reading of a star that never rose"

python3 - "$site" <<'CHECK' || fail "the data file or the report disagrees with the simulated sky"
import math, sys, re
site = sys.argv[1]
# The stars as the simulated sky has them.
stars, star = {}, None
for line in open(f"{site}/SKY.CFG"):
    line = line.split("*")[0] if line.startswith("*") else line
    if "=" not in line:
        continue
    k, v = [x.strip() for x in line.split("=", 1)]
    k = k.upper()
    if k == "STAR":
        star = stars.setdefault(v, {})
    elif star is not None and k in ("V", "BV", "PERIOD", "EPOCH", "DEPTH", "WIDTH", "AMPLITUDE", "SHAPE"):
        star[k] = v
def mag(name, band, jd):
    s = stars[name]
    m = float(s["V"]) + (float(s["BV"]) if band == "B" else 0)
    if "PERIOD" in s:
        ph = (jd - float(s["EPOCH"])) / float(s["PERIOD"]); ph -= math.floor(ph)
        if s["SHAPE"].upper() == "SINE":
            m += float(s["AMPLITUDE"]) * 0.5 * (1 - math.cos(2 * math.pi * ph))
        else:
            fm = ph - 1 if ph > 0.5 else ph; half = float(s["WIDTH"]) / 2
            if abs(fm) < half:
                m += float(s["DEPTH"]) * math.cos(math.pi / 2 * fm / half) ** 2
    return m
# Every star reading has the star in the diaphragm: far above the sky
# readings beside it through the same filter.
sky, starcounts = {}, []
raw = open(f"{site}/ROBOT.RAW", errors="replace").read().splitlines()
for number, line in enumerate(raw):
    if not re.match(r"^ \d\d-\d\d-\d{4} ", line):
        continue
    obj, f, count = line[26:36].strip(), line[37], int(line[38:45])
    if obj.startswith("SKY"):
        sky.setdefault(f, []).append(count)
    else:
        starcounts.append((obj, f, count, number))
for obj, f, count, number in starcounts:
    if count < 20 * max(sky[f]):
        print("\n".join(f"{n + 1:4} {raw[n]}" for n in range(max(0, number - 8), min(len(raw), number + 4))))
        sys.exit(f"{obj} through {f} counted {count} (line {number + 1}): not the star in the diaphragm")
seen = set()
for line in open(f"{site}/ROBOT_AAVSO.TXT"):
    if line.startswith("#"):
        continue
    p = line.strip().split(",")
    name, jd, m, band = p[0], float(p[1]), float(p[2]), p[4]
    truth = mag(name, band, jd)
    seen.add(name)
    if abs(m - truth) > 0.01:
        sys.exit(f"{name} {band} at {jd}: {m:.3f}, the sky held {truth:.3f}")
    print(f"{name:8} {band} JD {jd:.5f}  {m:.3f}  (simulated {truth:.3f})")
if seen != {"DEL CEP", "BET PER", "GAM CAS"}:
    sys.exit(f"the report has {sorted(seen)}")
CHECK
# A wrong pointing is a sky count: the mount beside every star while the
# photometer is told it is on delta Cephei.
P="PMX Photometer"
T="Telescope Simulator"
eval_until() { indi_eval -p "$port" -t 30 -w "$1" >/dev/null 2>&1 || fail "never true: $1"; }
indi_setprop -p "$port" "$T.TELESCOPE_PARK.UNPARK=On" >/dev/null
eval_until "\"$T.TELESCOPE_PARK.UNPARK\"==1"
indi_setprop -p "$port" "$T.EQUATORIAL_EOD_COORD.RA;DEC=5;80" >/dev/null
sleep 0.5
eval_until "\"$T.EQUATORIAL_EOD_COORD._STATE\"==1"
indi_setprop -p "$port" "$P.OBJECT.OBJECT_NAME=DEL CEP" "$P.FILTER_SLOT.FILTER_SLOT_VALUE=3" >/dev/null
eval_until "\"$P.FILTER_SLOT._STATE\"==1"
indi_setprop -p "$port" "$P.PMX_INTEGRATION.INTEGRATION_SECONDS=2" >/dev/null
sleep 0.5
eval_until "\"$P.PMX_INTEGRATION._STATE\"==1"
count=$(indi_getprop -p "$port" -1 -t 2 "$P.PMX_READING.COUNT")
dec=$(indi_getprop -p "$port" -1 -t 2 "$P.PMX_READING.DEC")
python3 - "$site" "$count" "$dec" <<'SKY' || fail "a reading beside every star was not the sky alone"
import sys, re
site, count, dec = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
sky = [int(l[38:45]) for l in open(f"{site}/ROBOT.RAW", errors="replace")
       if re.match(r"^ \d\d-", l) and l[26:36].startswith("SKY") and l[37] == "V"]
if count > 3 * max(sky):
    sys.exit(f"counted {count:.0f} with the mount at Dec {dec:.3f}; the sky readings were at most {max(sky)}")
if abs(dec - 80) > 0.5:
    sys.exit(f"the reading says the mount stood at Dec {dec:.3f}, not near +80")
print(f"beside every star: {count:.0f} (the night's V sky readings at most {max(sky)}), at Dec {dec:.3f} (J2000)")
SKY
echo "---- the night ----"
cat "$dir/robot.log"
