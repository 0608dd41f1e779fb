#!/usr/bin/python3
"""An install link aimed at the helper service on this computer, as a hostile
page or subscription would make one: straight at its /stop, and through a
server that answers 302 to it. The client asks the helper nothing: the engine
runs on (the same process, pages still answer through the mixed port), the
user reads why the profile was not added, and no profile is added."""
import http.server
import re
import subprocess
import threading

import journey
from engine_killed import engine_pids
from stand import fetch_through, free_port, patient, wait_until


class RedirectToHelper(http.server.BaseHTTPRequestHandler):
    """Every address answers 302 to the helper's /stop."""
    target = None
    seen = []

    def do_GET(self):  # noqa: N802 - the server's name for it
        RedirectToHelper.seen.append(self.path)
        self.send_response(302)
        self.send_header("Location", RedirectToHelper.target)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):  # noqa: D401 - quiet
        pass


def open_link(j, url):
    """Starts the program a second time with the link, as the desktop does;
    it hands the link to the running client and ends."""
    link = "clash://install-config?url=" + url
    second = subprocess.run([j.stand.bin + "/PelkoClient", link], env=j.stand.client_env(),
                            capture_output=True, timeout=patient(30))
    assert second.returncode == 0, "the second start ended with %d" % second.returncode


FAILURE = "Add Profile ===> refused: the address is the VPN helper service on this computer"


def refused(j, url, engines, page):
    screen = j.screen
    before = j.console().count(FAILURE)
    open_link(j, url)
    # The question's title is the two words joined as they stand.
    asked = screen.find("dialog", "AddProfile", limit=20)
    screen.holds_states(asked)
    screen.press(screen.find("push button", "Confirm", within=asked))
    # The failure's dialog, titled as the add, with the reason it gives.
    wait_until(lambda: j.console().count(FAILURE) > before, 30, "the refusal of the download")
    failure = screen.find("dialog", "Add Profile", limit=10)
    screen.holds_states(failure)
    assert not screen.all("label", re.compile(r"^Profile added")), "a refused link claimed a profile"
    # The same engine runs on, and carries traffic.
    assert engine_pids(j.stand) == engines, "the engine was stopped or replaced"
    screen.find("push button", "Connected", limit=5)
    assert fetch_through(j.stand.mixed_port, page) == 200, "nothing answers through the mixed port"
    # The failure's dialog closes with its button.
    screen.press(screen.find("push button", "Confirm", within=failure))
    screen.gone("dialog", "Add Profile", limit=10)


def steps(j):
    s, screen = j.stand, j.screen
    screen.find("push button", "Connected", limit=60)
    engines = wait_until(lambda: engine_pids(s), 10, "the journey's engine process")
    page = "http://127.0.0.1:%d/generate_204" % s.admin_port
    assert fetch_through(s.mixed_port, page) == 200

    stop = "http://127.0.0.1:%d/stop" % s.helper_port
    refused(j, stop, engines, page)

    RedirectToHelper.target = stop
    port = free_port()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), RedirectToHelper)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        refused(j, "http://127.0.0.1:%d/sub.yaml" % port, engines, page)
        assert RedirectToHelper.seen, "the redirecting server was never asked"
    finally:
        server.shutdown()
    assert "engine lost" not in j.console(), "the client lost its engine"


if __name__ == "__main__":
    journey.run(steps)
