# Shared by the INDI tests: a fresh observing directory copied from site/
# with an exact simulated board, an indiserver on a free port running the
# driver, and helpers that speak to it through the real INDI clients only.
# Source it with BIN_DIR, SOURCE_DIR and a short name:
#   . indi_session.bash "$1" "$2" driver
set -u
bin=${1:?BIN_DIR}
src=${2:?SOURCE_DIR}
name=${3:?name}
Skip=77   # the tests' SKIP_RETURN_CODE

for tool in indiserver indi_getprop indi_setprop indi_eval python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then echo "skip: no $tool"; exit $Skip; fi
done
if [ ! -x "$bin/indi_pmx_photometer" ]; then echo "skip: no $bin/indi_pmx_photometer"; exit $Skip; fi
bin=$(cd "$bin" && pwd)

P="PMX Photometer"
dir=$(mktemp -d "${TMPDIR:-/tmp}/km-indi-$name-XXXXXX")
site=$dir/site
mkdir -p "$site" "$dir/home" "$dir/blobs"
cp -r "$src"/site/. "$site"/
# Exactly rate x time pulses: 12000 a second through V (position 3).
sed -i 's/^NOISE = .*/NOISE = OFF/; s/^DARK = .*/DARK = 0/' "$site/SIMBOARD.CFG"
# The driver's saved configuration goes here, not to the user's.
export HOME=$dir/home
# libindi keeps some of its allocations to the end of the process.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0

server=""
monitor=""
started=()   # every server and monitor this test started, ended at its exit whatever happened
stop_server() {
  [ -n "$monitor" ] && kill "$monitor" 2>/dev/null
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  server=""
  monitor=""
}
cleanup() {
  stop_server
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "${extra_cleanup:-}" ] && eval "$extra_cleanup"
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [ -f "$dir/server.log" ]; then echo "---- server log ----"; tail -n 30 "$dir/server.log"; fi
  if [ -f "$dir/monitor.log" ]; then echo "---- what the driver said last ----"; grep -o 'message="[^"]*"' "$dir/monitor.log" | tail -n 10; fi
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts indiserver with the driver in the observing directory, and a client
# that writes down everything the driver says (messages included).
start_server() {
  port=$(free_port)
  # Each server its own local socket: the default one is shared by all.
  (cd "$site" && exec indiserver -p "$port" -u "$dir/indiserver-$port" "$bin/indi_pmx_photometer") \
    >"$dir/server.log" 2>&1 &
  server=$!
  started+=("$server")
  local i
  for ((i = 0; i < 100; i++)); do
    indi_getprop -p "$port" -t 1 "$P.CONNECTION.CONNECT" >/dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || fail "indiserver ended at start"
    sleep 0.1
  done
  [ "$i" -lt 100 ] || fail "the driver never defined CONNECTION"
  # In the scratch directory: indi_getprop saves every BLOB it receives.
  (cd "$dir" && exec timeout 600 indi_getprop -p "$port" -m -t 600 -vv "$P.*.*") >"$dir/monitor.log" 2>&1 &
  monitor=$!
  started+=("$monitor")
  sleep 0.5
}

set_prop() { indi_setprop -p "$port" "$P.$1" || fail "indi_setprop $1"; }
# The value of one element, as the driver last said it. The client ends as
# soon as it has it; the time is only a bound for a loaded machine.
get_prop() { indi_getprop -p "$port" -1 -t 10 "$P.$1"; }
# Waits at most $2 seconds until the expression over elements holds.
wait_until() {
  indi_eval -p "$port" -t "${2:-10}" -w "$1" >/dev/null 2>&1 || fail "never true within ${2:-10} s: $1"
}
state() { echo "\"$P.$1._STATE\""; }   # 0 Idle, 1 Ok, 2 Busy, 3 Alert
value() { echo "\"$P.$1\""; }

# How often the driver has said this text (a fixed string, as it stands in
# the XML) so far.
times_said() { grep -cF -- "$1" "$dir/monitor.log"; }
# The driver says the text more than $2 times (0: at all) within $3 seconds.
said() {
  local text=$1 before=${2:-0} limit=${3:-5} i
  for ((i = 0; i < limit * 10; i++)); do
    [ "$(times_said "$text")" -gt "$before" ] && return 0
    sleep 0.1
  done
  fail "the driver never said \"$text\""
}

# A request refused: the driver says why, and the property is in Alert.
alert() {   # request, property, what the driver says
  local before
  before=$(times_said "$3")
  set_prop "$1"
  said "$3" "$before"
  wait_until "$(state "$2")==3" 5
}

# Sends XML to the server as a client of our own would, where the command-line
# clients cannot (a read-only property, a text too long for a command line):
# @LONG@ in it stands for $2 letters.
send_xml() {
  python3 - "$port" "$1" "${2:-0}" <<'PY' || fail "cannot send $1"
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(sys.argv[2].replace("@LONG@", "x" * int(sys.argv[3])).encode())
time.sleep(0.3)
s.close()
PY
}
