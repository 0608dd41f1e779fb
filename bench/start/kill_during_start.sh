#!/usr/bin/env bash
# How often a client killed in the middle of connecting leaves the system
# proxy on a port nobody listens on. Each run starts the real PelkoClient
# set to connect by itself at start ("autoRun") against the stand-in engine (system proxy on, the mixed
# port opening 300 ms after the listeners start), kills it with SIGKILL at a
# random moment of its start (its engine with it), starts it again and looks
# at the registry stand-in: ProxyEnable 1 on 127.0.0.1:<port> with nothing
# listening there counts as stranded. The goal is 0.
#   RUNS        number of runs (default 50)
#   BUILD_DIR   build folder with PelkoClient, PelkoClientCore, PelkoClientGuard
#               and the assets (default: build)
# Not part of scripts/test: it takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs="${RUNS:-50}"
bin="$(pwd)/${BUILD_DIR:-build}/bin"
for program in PelkoClient PelkoClientCore PelkoClientGuard; do
  [ -x "$bin/$program" ] || { echo "kill_during_start: $bin/$program is missing; build it first" >&2; exit 2; }
done
[ -d "$bin/assets" ] || { echo "kill_during_start: build the pelko_assets target first" >&2; exit 2; }

work="$(mktemp -d)"
home="$work/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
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

client=""
children=()
cleanup() {
  for pid in ${client:+"$client"} "${children[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until the file holds the text; false after the limit (seconds).
wait_for() {
  local file="$1" text="$2" limit="$3" waited=0
  until grep -qF -- "$text" "$file" 2>/dev/null; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -lt $((limit * 50)) ] || return 1
  done
}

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
    for _ in $(seq 1 250); do kill -0 "$client" 2>/dev/null || break; sleep 0.02; done
    kill -9 "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || true
  fi
  for pid in "${children[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  client=""
  children=()
}

# A first start makes the home; then a stored, current profile on our port.
PELKO_FIRST_FRAME=exit "$bin/PelkoClient" >"$work/first.log" 2>&1 || true
python3 bench/start/seed_home.py "$data" "$port"

stranded=0
set_at_kill=0
started_at_kill=0
for run in $(seq 1 "$runs"); do
  log="$work/run$run.log"
  python3 bench/start/seed_home.py "$data" --auto-run on
  "$bin/PelkoClient" >"$log" 2>&1 &
  client=$!
  if ! wait_for "$log" "[safe-start] begin:" 30; then
    echo "run $run: the start never began" >&2
    stop_client
    continue
  fi
  # The start lasts about 1 s here (engine 0.3 s, set-up, port 0.3 s); some
  # kills come just after it, while the system proxy is being set.
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", (r % 1500) / 1000 }')"
  mapfile -t children < <(pgrep -P "$client" || true)
  kill -9 "$client"
  wait "$client" 2>/dev/null || true
  # A crash takes the engine along.
  for pid in "${children[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  children=()
  client=""
  grep -qF "[safe-start] done: started" "$log" && started_at_kill=$((started_at_kill + 1))
  grep -qF "_updateProxy: calling startProxy" "$log" && set_at_kill=$((set_at_kill + 1))

  python3 bench/start/seed_home.py "$data" --auto-run off
  restart="$work/restart$run.log"
  "$bin/PelkoClient" >"$restart" 2>&1 &
  client=$!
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

echo "kill_during_start: $runs runs, killed after the start had finished: $started_at_kill," \
  "system proxy asked for before the kill: $set_at_kill, stranded after the restart: $stranded (goal 0)"
[ "$stranded" -eq 0 ]
