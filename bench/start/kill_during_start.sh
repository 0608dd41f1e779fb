#!/usr/bin/env bash
# How often a client killed in the middle of connecting leaves the system
# proxy on a port nobody listens on. Everything runs on loopback: the stand-in
# gateway (a guest session is made on a first start and kept), a session bus
# with its own unlocked keyring for the session's keys, and the stand-in engine
# (the mixed port opening 300 ms after the listeners start). Each run starts
# the real PelkoClient set to connect by itself ("autoRun"), kills it with
# SIGKILL at a random moment inside its start (its engine with it), starts it
# again and looks at the registry stand-in: ProxyEnable 1 on 127.0.0.1:<port>
# with nothing listening there counts as stranded. The goal is 0.
#
# The kill moment is drawn from how long a start takes here: a few starts left
# to finish are timed first, and each kill comes at a uniform moment between
# the start's first line and 85 % of the shortest of them.
#   RUNS        number of runs (default 50)
#   BUILD_DIR   build folder with PelkoClient, PelkoClientCore, PelkoClientGuard,
#               pelko_standin_gateway and the assets (default: build)
# Not part of scripts/test: it takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs="${RUNS:-50}"
bin="$(cd "${BUILD_DIR:-build}/bin" && pwd)"
for program in PelkoClient PelkoClientCore PelkoClientGuard pelko_standin_gateway; do
  [ -x "$bin/$program" ] || { echo "kill_during_start: $bin/$program is missing; build it first" >&2; exit 2; }
done
[ -d "$bin/assets" ] || { echo "kill_during_start: build the pelko_assets target first" >&2; exit 2; }

umask 077
work="$(mktemp -d)"
home="$work/home"
mkdir -p "$home/run"
data="$home/data/PelkoClient"
registry="$home/config/pelkovpn/registry.json"
control="$work/control.json"
echo '{"listener": "late:300"}' >"$control"

export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen PELKO_DESKTOP_PROXY=off
export PELKO_STANDIN_CONTROL="$control"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# No helper service answers here: the engine runs as the client's own child.
PELKO_HELPER_PORT="$(free_port)"
export PELKO_HELPER_PORT
port="$(free_port)"

alive() {
  local stat
  stat="$(ps -o stat= -p "$1" 2>/dev/null)" || return 1
  [[ "$stat" != Z* ]]
}

client=""
children=()
services=()
cleanup() {
  for pid in ${client:+"$client"} "${children[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  # The services' own children (the bus's activated services) first.
  for pid in "${services[@]}"; do
    for kid in $(pgrep -P "$pid" 2>/dev/null || true); do kill -TERM "$kid" 2>/dev/null || true; done
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${services[@]}"; do
    for _ in $(seq 1 50); do alive "$pid" || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- the stand-in gateway and the session bus -------------------------------------
secret="$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')"
mkdir -p "$work/gateway"
cat >"$work/gateway.json" <<JSON
{"dir": "$work/gateway", "appSecretHex": "$secret", "dnsNames": ["gw-a.test"],
 "addresses": [{"ip": "127.0.0.2", "mode": "ok"}], "guestMode": true, "slowMs": 600}
JSON
"$bin/pelko_standin_gateway" "$work/gateway.json" >"$work/gateway.log" 2>&1 &
services+=($!)
for _ in $(seq 1 100); do [ -s "$work/gateway/ready.json" ] && break; sleep 0.1; done
[ -s "$work/gateway/ready.json" ] || { echo "kill_during_start: the stand-in gateway did not start" >&2; exit 1; }
# Every target the client has names the stand-in (the file it writes).
export PELKO_NETWORK_OVERRIDES="$work/gateway/client-overrides.json"

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" >/dev/null 2>&1 &
services+=($!)
for _ in $(seq 1 50); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
[ -s "$work/bus-address" ] || { echo "kill_during_start: the session bus did not start" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus-address")"
export DBUS_SESSION_BUS_ADDRESS
mkdir -p "$work/keyring"
printf kill-during-start | gnome-keyring-daemon --foreground --unlock --components=secrets \
  --control-directory="$work/keyring" >/dev/null 2>&1 &
services+=($!)
for _ in $(seq 1 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done

# Waits until the file holds the text; false after the limit (seconds).
wait_for() {
  local file="$1" text="$2" limit="$3" waited=0
  until grep -qF -- "$text" "$file" 2>/dev/null; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -lt $((limit * 50)) ] || return 1
  done
}

now_ms() { date +%s%3N; }

# "stranded", "on <server>" (the client's port, listening) or "off".
proxy_state() {
  python3 - "$registry" "$port" <<'PY'
import json, socket, sys
path, port = sys.argv[1], int(sys.argv[2])
try:
    values = json.load(open(path)).get("software\\microsoft\\windows\\currentversion\\internet settings", {})
except (OSError, ValueError):
    values = {}
enabled = values.get("ProxyEnable", {}).get("data", 0) == 1
server = values.get("ProxyServer", {}).get("data", "")
if not enabled:
    print("off")
    sys.exit()
listening = True
try:
    socket.create_connection(("127.0.0.1", int(server.rsplit(":", 1)[1])), timeout=0.4).close()
except (OSError, ValueError, IndexError):
    listening = False
print("on " + server if listening else "stranded " + server)
PY
}

# Ends the client started last, quietly, and whatever it started.
stop_client() {
  if [ -n "$client" ]; then
    kill -TERM "$client" 2>/dev/null || true
    for _ in $(seq 1 250); do alive "$client" || break; sleep 0.02; done
    kill -9 "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || true
  fi
  for pid in "${children[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  client=""
  children=()
}

# Line-buffered: the start's first line must reach the log when it is
# written, or the kill moment is measured from a later flush.
start_client() {
  stdbuf -oL -eL "$bin/PelkoClient" >"$1" 2>&1 &
  client=$!
}

# A first start makes the home; then a stored, current profile on our port;
# then a start without connecting makes the guest session the starts need.
PELKO_FIRST_FRAME=exit "$bin/PelkoClient" >"$work/first.log" 2>&1 || true
python3 bench/start/seed_home.py "$data" "$port"
start_client "$work/session.log"
if ! wait_for "$work/session.log" "guest mode: silent provision ok" 60 ||
  ! wait_for "$work/session.log" "attach._init done" 60; then
  echo "kill_during_start: no guest session from the stand-in gateway (see below)" >&2
  tail -n 30 "$work/session.log" >&2
  exit 1
fi
mapfile -t children < <(pgrep -P "$client" || true)
stop_client
python3 bench/start/seed_home.py "$data" "$port"

# How long a start takes here: from its first line to its last.
shortest=""
for timing in 1 2 3; do
  log="$work/timing$timing.log"
  python3 bench/start/seed_home.py "$data" --auto-run on
  start_client "$log"
  if wait_for "$log" "[safe-start] begin:" 60; then
    began="$(now_ms)"
    if wait_for "$log" "[safe-start] done:" 30; then
      took=$(($(now_ms) - began))
      echo "timing start $timing: ${took} ms ($(grep -oF -m1 '[safe-start] done: started' "$log" || echo 'not started'))"
      if [ -z "$shortest" ] || [ "$took" -lt "$shortest" ]; then shortest="$took"; fi
    fi
  fi
  mapfile -t children < <(pgrep -P "$client" || true)
  stop_client
done
[ -n "$shortest" ] || { echo "kill_during_start: no start finished; nothing to time the kills by" >&2; exit 1; }
window=$((shortest * 85 / 100))
echo "kill_during_start: kills land within ${window} ms of the start's first line"

stranded=0
inside=0
set_at_kill=0
began_runs=0
for run in $(seq 1 "$runs"); do
  log="$work/run$run.log"
  python3 bench/start/seed_home.py "$data" --auto-run on
  start_client "$log"
  if ! wait_for "$log" "[safe-start] begin:" 60; then
    echo "run $run: the start never began" >&2
    stop_client
    continue
  fi
  began_runs=$((began_runs + 1))
  sleep "$(awk -v r="$RANDOM" -v w="$window" 'BEGIN { printf "%.3f", (r / 32768) * w / 1000 }')"
  mapfile -t children < <(pgrep -P "$client" || true)
  kill -9 "$client"
  wait "$client" 2>/dev/null || true
  # A crash takes the engine along.
  for pid in "${children[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  children=()
  client=""
  grep -qF "[safe-start] done:" "$log" || inside=$((inside + 1))
  grep -qF "_updateProxy: calling startProxy" "$log" && set_at_kill=$((set_at_kill + 1))

  python3 bench/start/seed_home.py "$data" --auto-run off
  restart="$work/restart$run.log"
  start_client "$restart"
  wait_for "$restart" "_updateProxy: isStart=false" 30 || echo "run $run: the restart did not come up" >&2
  sleep 1
  state="$(proxy_state)"
  case "$state" in
    stranded*) stranded=$((stranded + 1)); echo "run $run: STRANDED ($state)" ;;
    *) echo "run $run: $state" ;;
  esac
  mapfile -t children < <(pgrep -P "$client" || true)
  stop_client
done

echo "kill_during_start: $runs runs, $began_runs began, killed inside the start: $inside," \
  "system proxy asked for before the kill: $set_at_kill, stranded after the restart: $stranded (goal 0)"
[ "$stranded" -eq 0 ] && [ "$began_runs" -eq "$runs" ]
