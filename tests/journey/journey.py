"""Runs one journey: the stand is set up, the client started as a user starts
it, the journey's steps driven through the screen, and everything ended.

A journey fails when a step fails, and also when the client's console shows
any QML warning or error, on any of its starts. On failure the runner prints
what was on screen and the end of the console, and keeps the journey's folder
when PELKO_JOURNEY_KEEP=1.
"""
import os
import re
import sys
import time
import traceback

from stand import Stand, end_process, patient, wait_until

QML_WARNING = re.compile(r"(qrc:|file:)/\S*\.qml(:\d+)*: |<Unknown File>: ")


def bin_dir():
    folder = os.environ.get("PELKO_BIN")
    if not folder:
        raise SystemExit("journey: PELKO_BIN must name the build's bin folder")
    return folder


class Journey:
    def __init__(self, stand):
        self.stand = stand
        self.client = None
        self.starts = 0
        self.console_path = None
        from screen import Screen
        self.screen = Screen(stand)

    # --- the client ----------------------------------------------------------------

    def start_client(self, extra_env=None):
        self.starts += 1
        self.console_path = os.path.join(self.stand.work, "console-%d.log" % self.starts)
        self.client = self.stand.start_client(self.console_path, extra_env)
        self.screen.forget()
        return self.client

    def stop_client(self, limit=20):
        """Ends the client as the desktop does at log-out (TERM), so it puts
        its engine and proxy away itself; returns its exit code."""
        if self.client is None:
            return None
        code = self.client.poll()
        if code is None:
            self.client.terminate()
            try:
                code = self.client.wait(timeout=patient(limit))
            except Exception:  # noqa: BLE001 - the group is ended below
                code = None
        end_process(self.client, 5)
        self.client = None
        return code

    def restart_client(self, extra_env=None):
        self.stop_client()
        return self.start_client(extra_env)

    # --- the console -----------------------------------------------------------------

    def console(self, start=None):
        path = self.console_path if start is None else os.path.join(self.stand.work, "console-%d.log" % start)
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_console(self, text, limit=60):
        """Waits for a line of the current start's console holding the text."""
        def seen():
            if self.client is not None and self.client.poll() is not None:
                raise AssertionError("the client ended (code %s) before %r" % (self.client.returncode, text))
            return text in self.console()
        wait_until(seen, limit, "%r on the client's console" % text, step=0.2)

    def qml_warnings(self):
        lines = []
        for n in range(1, self.starts + 1):
            lines += [line for line in self.console(n).splitlines() if QML_WARNING.search(line)]
        return lines


def run(body, start_client=True, **stand_options):
    """Runs body(journey) in a fresh stand, the client started first unless
    the journey starts it itself; exits the process with the journey's
    verdict."""
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    started = time.monotonic()
    stand = Stand(bin_dir(), **stand_options)
    journey = None
    failure = None
    try:
        stand.start()
        # The accessibility library and the keyboard tool find the journey's
        # own bus and display through this process's environment.
        os.environ.update(stand.tool_env())
        journey = Journey(stand)
        if start_client:
            journey.start_client()
        body(journey)
    except Exception:  # noqa: BLE001 - every failure is the journey's verdict
        failure = traceback.format_exc()
        if journey is not None:
            try:
                print("--- on screen ---\n" + journey.screen.dump())
            except Exception as e:  # noqa: BLE001 - the tree may be gone with the client
                print("--- on screen: unreadable (%s)" % e)
    finally:
        if journey is not None:
            journey.stop_client()
            warnings = journey.qml_warnings()
            if warnings and failure is None:
                failure = "QML warnings on the client's console:\n  " + "\n  ".join(warnings)
            if failure is not None:
                tail = journey.console().splitlines()[-120:]
                print("--- the client's console (last %d lines of start %d) ---" % (len(tail), journey.starts))
                print("\n".join(tail))
        keep = failure is not None and os.environ.get("PELKO_JOURNEY_KEEP") == "1"
        stand.stop(keep=keep)
        if keep:
            print("journey: kept %s" % stand.work)
    took = time.monotonic() - started
    if failure is not None:
        print(failure)
        print("journey %s: FAILED after %.1fs" % (name, took))
        sys.exit(1)
    print("journey %s: passed in %.1fs" % (name, took))
    sys.exit(0)
