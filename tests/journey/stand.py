"""The world a journey's client lives in, all on loopback and private to the
journey: the stand-in gateway, the helper service on a port of its own (the
client's engine runs through it), a virtual display, a session bus with the
accessibility bus behind it and an unlocked keyring, and a fresh home.

Nothing here fills anything inside the client: it is started as a user starts
it, and only its surroundings are chosen.
"""
import glob
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time

# Slow machines (a loaded CI runner, a sanitizer build) stretch every wait.
PATIENCE = float(os.environ.get("PELKO_JOURNEY_PATIENCE", "1") or "1")

ACCOUNT_EMAIL = "journey@pelko.test"
ACCOUNT_PASSWORD = "journey-pass-1"

# Three nodes that all work: the stand-in engine connects straight to the
# target, so any loopback page answers through the mixed port.
SUBSCRIPTION = """mode: rule
log-level: info
proxies:
  - {name: "HK 01", type: ss, server: 127.0.0.1, port: 8388, cipher: aes-128-gcm, password: standin}
  - {name: "JP 02", type: ss, server: 127.0.0.1, port: 8389, cipher: aes-128-gcm, password: standin}
  - {name: "SG 03", type: ss, server: 127.0.0.1, port: 8390, cipher: aes-128-gcm, password: standin}
proxy-groups:
  - {name: Proxy, type: select, proxies: ["HK 01", "JP 02", "SG 03"]}
rules:
  - MATCH,Proxy
"""


def subscription_with(node):
    """The subscription with one more working node in its group."""
    return SUBSCRIPTION.replace(
        '  - {name: "SG 03"',
        '  - {name: "%s", type: ss, server: 127.0.0.1, port: 8391, cipher: aes-128-gcm, password: standin}\n'
        '  - {name: "SG 03"' % node).replace('"SG 03"]', '"SG 03", "%s"]' % node)


def patient(seconds):
    return seconds * PATIENCE


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(check, limit, what, step=0.1):
    """The check's first true answer, or an AssertionError naming what was
    awaited once the (patient) limit has passed."""
    deadline = time.monotonic() + patient(limit)
    while True:
        answer = check()
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {patient(limit):.0f}s for {what}")
        time.sleep(step)


def port_open(port, host="127.0.0.1"):
    try:
        socket.create_connection((host, port), timeout=0.5).close()
        return True
    except OSError:
        return False


def fetch_through(port, url):
    """The status of a plain HTTP page fetched through a proxy on the port."""
    import urllib.error
    import urllib.request
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({"http": "http://127.0.0.1:%d" % port}))
    try:
        with opener.open(url, timeout=patient(5)) as r:
            return r.status
    except urllib.error.HTTPError as e:
        return e.code


class Stand:
    """Starts the surroundings in order; stop() ends everything it started,
    newest first. Keep the home across client starts to play a returning
    user."""

    def __init__(self, bin_dir, guest=True, gateway=None, language="en_US"):
        self.bin = os.path.abspath(bin_dir)
        self.guest = guest
        self.gateway_extra = dict(gateway or {})
        self.language = language
        self.work = tempfile.mkdtemp(prefix="pelko-journey-")
        os.chmod(self.work, 0o700)
        self.home = os.path.join(self.work, "home")
        self.data = os.path.join(self.home, "data", "PelkoClient")
        self.mixed_port = free_port()
        self.helper_port = free_port()
        self._processes = []  # (name, Popen), in start order
        self.env = {}
        self.gateway_port = None
        self.admin_port = None
        self.overrides = None

    # --- starting --------------------------------------------------------------

    def start(self):
        for d in ("data", "config", "cache", "run", "state"):
            os.makedirs(os.path.join(self.home, d), mode=0o700, exist_ok=True)
        self._start_gateway()
        self._start_helper()
        self._start_display()
        self._start_bus()
        self._start_keyring()
        self._wait_for_accessibility_bus()
        self.seed_store()
        return self

    def _spawn(self, name, args, env=None, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        # A session of its own: a Ctrl-C at the terminal reaches the runner,
        # which then ends everything in order.
        p = subprocess.Popen(args, env=env or self._base_env(), start_new_session=True, **kw)
        self._processes.append((name, p))
        return p

    def _base_env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY",
                            "SESSION_MANAGER", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP")}
        env.update(HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   XDG_STATE_HOME=os.path.join(self.home, "state"),
                   XDG_RUNTIME_DIR=os.path.join(self.home, "run"))
        env.update(self.env)
        return env

    def _start_gateway(self):
        folder = os.path.join(self.work, "gateway")
        os.makedirs(folder)
        config = {
            "dir": folder,
            "sessionsFile": os.path.join(self.work, "gateway-sessions.json"),
            "appSecretHex": os.urandom(32).hex(),
            "dnsNames": ["gw-a.test"],
            "addresses": [{"ip": "127.0.0.2", "mode": "ok"}],
            "guestMode": self.guest,
            "slowMs": 600,
            "users": [{"email": ACCOUNT_EMAIL, "passwd": ACCOUNT_PASSWORD}],
            "subscriptionUserinfo": "upload=1048576; download=5242880; total=10737418240; expire=%d"
                                    % (int(time.time()) + 30 * 86400),
            "subscriptionYaml": SUBSCRIPTION,
        }
        config.update(self.gateway_extra)
        path = os.path.join(self.work, "gateway.json")
        with open(path, "w") as f:
            json.dump(config, f)
        log = open(os.path.join(self.work, "gateway.log"), "w")
        self._spawn("gateway", [os.path.join(self.bin, "pelko_standin_gateway"), path], stdout=log, stderr=log)
        ready = os.path.join(folder, "ready.json")
        wait_until(lambda: os.path.exists(ready), 15, "the stand-in gateway")
        with open(ready) as f:
            answer = json.load(f)
        self.gateway_port = answer["port"]
        self.admin_port = answer["adminPort"]
        self.overrides = answer["clientOverrides"]
        self.env["PELKO_NETWORK_OVERRIDES"] = self.overrides

    def _start_helper(self):
        # The engine starts through the helper service as it does for users;
        # a port of its own keeps it apart from a helper the machine may run.
        self.env["PELKO_HELPER_PORT"] = str(self.helper_port)
        log = open(os.path.join(self.work, "helper.log"), "w")
        self._spawn("helper", [os.path.join(self.bin, "pelko-service-host"),
                               os.path.join(self.bin, "PelkoClientHelperService")],
                    env=self._base_env(), stdout=log, stderr=log)
        wait_until(lambda: port_open(self.helper_port), 15, "the helper service")

    def _start_display(self):
        # Xvfb picks a free display itself and writes its number to the pipe.
        read_end, write_end = os.pipe()
        self._spawn("display", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x960x24",
                                "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + patient(15)
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip():
            raise AssertionError("the virtual display did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_bus(self):
        read_end, write_end = os.pipe()
        self._spawn("bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            "--print-address=%d" % write_end], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as f:
            ready, _, _ = select.select([f], [], [], patient(15))
            address = f.readline().strip() if ready else ""
        if not address:
            raise AssertionError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _bus_call(self, *args, limit=5):
        return subprocess.run(["dbus-send", "--session", "--print-reply", *args], env=self._base_env(),
                              capture_output=True, text=True, timeout=patient(limit))

    def _start_keyring(self):
        # The gateway session's keys live in the desktop's secret store.
        control = os.path.join(self.work, "keyring")
        os.makedirs(control, mode=0o700)
        keyring = self._spawn("keyring", ["gnome-keyring-daemon", "--foreground", "--unlock",
                                          "--components=secrets", "--control-directory=" + control],
                              stdin=subprocess.PIPE)
        keyring.stdin.write(b"journey")
        keyring.stdin.close()

        def owned():
            r = self._bus_call("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets")
            return "boolean true" in r.stdout
        wait_until(owned, 15, "the keyring on the session bus", step=0.2)

    def _wait_for_accessibility_bus(self):
        # The accessibility bus starts on demand; a client that asks before it
        # answers never shows up in the tree.
        def address():
            r = self._bus_call("--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress", limit=10)
            return r.returncode == 0 and "unix:" in r.stdout
        wait_until(address, 20, "the accessibility bus", step=0.3)

    def seed_store(self):
        """A fresh store that only names the engine's mixed port: a free one,
        so nothing else on the machine is reached by mistake."""
        os.makedirs(self.data, mode=0o700, exist_ok=True)
        path = os.path.join(self.data, "shared_preferences.json")
        if os.path.exists(path):
            return
        config = {"patchClashConfig": {"mixed-port": self.mixed_port}}
        with open(path, "w") as f:
            json.dump({"config": json.dumps(config)}, f)
        os.chmod(path, 0o600)

    def start_webdav(self, user="journey", password="dav-pass-1"):
        """A WebDAV server on loopback over a folder of the journey's; returns
        (address, folder)."""
        folder = os.path.join(self.work, "webdav")
        os.makedirs(folder, mode=0o700)
        port = free_port()
        log = open(os.path.join(self.work, "webdav.log"), "w")
        self._spawn("webdav", ["rclone", "serve", "webdav", folder, "--addr", "127.0.0.1:%d" % port,
                               "--user", user, "--pass", password, "--config", "/dev/null"],
                    stdout=log, stderr=log)
        wait_until(lambda: port_open(port), 20, "the WebDAV server")
        return "http://127.0.0.1:%d" % port, folder

    # --- the client --------------------------------------------------------------

    def client_env(self):
        env = self._base_env()
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", PELKO_DESKTOP_PROXY="off",
                   LANG=self.language + ".UTF-8", LANGUAGE=self.language, LC_ALL="")
        env.pop("LC_ALL")
        if os.geteuid() == 0:
            # The web view's renderer refuses to start as root with its sandbox on.
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        return env

    def start_client(self, console_path, extra_env=None):
        env = self.client_env()
        env.update(extra_env or {})
        out = open(console_path, "ab")
        return subprocess.Popen([os.path.join(self.bin, "PelkoClient")], env=env, stdout=out,
                                stderr=subprocess.STDOUT, start_new_session=True)

    def tool_env(self):
        """For xdotool and the like: the journey's display and bus."""
        return self._base_env()

    # --- the stand-in gateway's admin side ------------------------------------------

    def admin(self, path, body=None):
        import urllib.request
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.admin_port, path), data=data,
                                     method="POST" if data is not None else "GET")
        with urllib.request.urlopen(req, timeout=patient(10)) as r:
            return json.loads(r.read() or b"null")

    def configure_gateway(self, patch):
        self.admin("/admin/config", patch)

    def stop_gateway(self):
        """Ends the stand-in gateway: from now on it answers nothing."""
        for name, p in self._processes:
            if name == "gateway":
                end_process(p, 5)

    def requests_to(self, op):
        """The gateway operations the client made, as the stand-in recorded them."""
        return [r for r in self.admin("/admin/requests") if r.get("op") == op or r.get("path") == op]

    # --- stopping ----------------------------------------------------------------

    def stop(self, keep=False):
        for name, p in reversed(self._processes):
            end_process(p, 5)
        self._processes.clear()
        if not keep:
            shutil.rmtree(self.work, ignore_errors=True)

    def log_file_lines(self):
        """Every line the client wrote to its log files, oldest file first."""
        lines = []
        for path in sorted(glob.glob(os.path.join(self.data, "logs", "*.log"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                lines += f.read().splitlines()
        return lines


def end_process(p, limit):
    """TERM to the process's own session (it and what it started), KILL after
    the limit."""
    if p.poll() is not None:
        return p.returncode
    try:
        os.killpg(p.pid, signal.SIGTERM)
    except ProcessLookupError:
        return p.poll()
    try:
        return p.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return p.wait(timeout=5)
