#!/usr/bin/env bash
# The boot road's cost on this machine: a fresh PelkoClient (offscreen, a new
# home, its own session bus and keyring) against the stand-in gateway and
# engine on loopback. Prints, per run, the time from process start to
# "attach._init done" and to the home view ("_initApp: appReady=true"), and
# the peak resident memory after 5 s of idling on the home view.
#   BUILD_DIR  build folder with PelkoClient, PelkoClientCore, pelko_standin_gateway (default: build)
#   RUNS       number of runs (default: 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin="$(pwd)/${BUILD_DIR:-build}/bin"
runs="${RUNS:-3}"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

for run in $(seq 1 "$runs"); do
  dir="$(mktemp -d)"
  chmod 700 "$dir"
  secret="$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')"
  mkdir -p "$dir/gateway" "$dir/home"
  printf '{"dir":"%s","appSecretHex":"%s","dnsNames":["gw-a.test"],"addresses":[{"ip":"127.0.0.2","mode":"ok"}],"guestMode":true,"slowMs":600}' \
    "$dir/gateway" "$secret" >"$dir/gateway.json"
  "$bin/pelko_standin_gateway" "$dir/gateway.json" >/dev/null 2>&1 &
  gw=$!
  for _ in $(seq 1 100); do [ -s "$dir/gateway/ready.json" ] && break; sleep 0.05; done

  start="$(now_ms)"
  HOME="$dir/home" QT_QPA_PLATFORM=offscreen PELKO_NETWORK_OVERRIDES="$dir/gateway/client-overrides.json" \
    dbus-run-session -- bash -c 'printf pelko-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
      exec "$0"' "$bin/PelkoClient" >"$dir/client.log" 2>&1 &
  session=$!
  attached="" home=""
  for _ in $(seq 1 3000); do
    [ -z "$attached" ] && grep -q "attach._init done" "$dir/client.log" && attached="$(now_ms)"
    [ -z "$home" ] && grep -q "_initApp: appReady=true" "$dir/client.log" && home="$(now_ms)"
    [ -n "$attached" ] && [ -n "$home" ] && break
    sleep 0.01
  done
  sleep 5
  client="$(pgrep -P "$session" -x PelkoClient || true)"
  [ -z "$client" ] && client="$(pgrep -P "$(pgrep -P "$session" | head -1)" -x PelkoClient || true)"
  rss="$(awk '/VmHWM/ {print $2}' "/proc/$client/status" 2>/dev/null || echo '?')"
  echo "run $run: start→attach._init done $((attached - start)) ms, start→home $((home - start)) ms, peak RSS ${rss} kB"
  [ -n "$client" ] && kill "$client" 2>/dev/null || true
  kill "$session" "$gw" 2>/dev/null || true
  wait "$session" "$gw" 2>/dev/null || true
done
