#!/usr/bin/python3
"""The engine killed while connected: within a few seconds the client either
runs a new engine and is connected again (a page answers through the mixed
port), or shows itself disconnected with the port closed and a note saying
why; it never keeps counting a connection that is gone."""
import json
import os
import re
import signal
import subprocess
import time

import journey
from stand import fetch_through, port_open, wait_until


def engine_pids(stand):
    r = subprocess.run(["pgrep", "-x", "PelkoClientCore"], capture_output=True, text=True)
    mine = []
    for pid in r.stdout.split():
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        # The engine runs with the journey's home (through its helper).
        if ("HOME=" + stand.home).encode() in env or ("PELKO_HELPER_PORT=%d" % stand.helper_port).encode() in env:
            mine.append(int(pid))
    return mine


def lose_engine(j, page):
    """Kills the journey's engine; the outcome the client comes to."""
    s, screen = j.stand, j.screen
    pids = wait_until(lambda: engine_pids(s), 10, "the journey's engine process")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    killed = time.monotonic()

    def outcome():
        if screen.all("label", "Not connected"):
            return "disconnected"
        new = [p for p in engine_pids(s) if p not in pids]
        if new and screen.all("push button", "Connected") and port_open(s.mixed_port):
            return "reconnected"
        return None
    verdict = wait_until(outcome, 10, "the client to reconnect or say it is disconnected", step=0.3)
    print("journey: %s %.1fs after the engine was killed" % (verdict, time.monotonic() - killed))
    if verdict == "reconnected":
        assert fetch_through(s.mixed_port, page) == 200, "reconnected, but nothing answers through the port"
    else:
        screen.find("alert", re.compile(r"\S"), limit=5)
        wait_until(lambda: not port_open(s.mixed_port), 5, "the mixed port to be closed")
        screen.find("label", "Connection 00:00:00")
    return verdict


def steps(j):
    s, screen = j.stand, j.screen
    screen.find("push button", "Connected", limit=60)
    page = "http://127.0.0.1:%d/generate_204" % s.admin_port
    assert fetch_through(s.mixed_port, page) == 200
    # Lost once, and lost again: whatever the client does, it says what is true.
    verdict = lose_engine(j, page)
    if verdict == "reconnected":
        verdict = lose_engine(j, page)

    # One line explains the loss, in the log file as on the console, and the
    # file does not keep growing with every request that finds the link down.
    lines = s.log_file_lines()
    assert any(re.search(r"engine (was )?(lost|died|ended|stopped)", line) for line in lines), \
        "no line in the log file says the engine was lost"

    def link_down():
        return sum("engine link is down" in line for line in s.log_file_lines())
    before = link_down()
    time.sleep(3)
    assert link_down() - before <= 1, "the log file keeps taking lines of a link down"

    # The heartbeat tells the gateway what is true.
    s.admin("/admin/clear")
    beat = wait_until(lambda: s.requests_to("/heartbeat"), 90, "a heartbeat after the loss", step=1)
    said = json.loads(beat[-1]["body"]).get("connected")
    assert said == (verdict == "reconnected"), "the heartbeat says connected=%s when %s" % (said, verdict)


if __name__ == "__main__":
    journey.run(steps)
