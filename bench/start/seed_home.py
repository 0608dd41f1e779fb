#!/usr/bin/env python3
"""Makes a client home that connects on its own: a profile stored and current,
its file on disk, the given mixed port, the system proxy on.
Usage: seed_home.py DATA_DIR MIXED_PORT   (DATA_DIR: the client's own folder,
which a first start of PelkoClient has made).
       seed_home.py DATA_DIR --auto-run on|off   (only whether the client
connects by itself when it starts)."""
import json
import os
import sqlite3
import sys
import time

PROFILE = """mode: rule
proxies:
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Main", type: select, proxies: [A]}
rules:
  - MATCH,Main
"""


def edit_config(data, change):
    prefs_path = os.path.join(data, "shared_preferences.json")
    with open(prefs_path) as f:
        prefs = json.load(f)
    as_text = isinstance(prefs["config"], str)
    config = json.loads(prefs["config"]) if as_text else prefs["config"]
    change(config)
    prefs["config"] = json.dumps(config) if as_text else config
    with open(prefs_path + ".new", "w") as f:
        json.dump(prefs, f)
    os.replace(prefs_path + ".new", prefs_path)


def main():
    if sys.argv[2] == "--auto-run":
        on = sys.argv[3] == "on"
        edit_config(sys.argv[1], lambda config: config["appSettingProps"].__setitem__("autoRun", on))
        return
    data, port = sys.argv[1], int(sys.argv[2])
    profile_id = 1
    os.makedirs(os.path.join(data, "profiles"), mode=0o700, exist_ok=True)
    with open(os.path.join(data, "profiles", f"{profile_id}.yaml"), "w") as f:
        f.write(PROFILE)
    db = sqlite3.connect(os.path.join(data, "database.sqlite"))
    db.execute(
        'INSERT OR REPLACE INTO profiles (id, label, url, last_update_date, overwrite_type, '
        'auto_update_duration_millis, auto_update, selected_map, unfold_set, "order") '
        "VALUES (?, 'Reliability', '', ?, 'standard', 86400000, 0, '{}', '[]', 0)",
        (profile_id, int(time.time() * 1000)))
    db.commit()
    db.close()

    def seed(config):
        config["currentProfileId"] = profile_id
        config["patchClashConfig"]["mixed-port"] = port
        config["networkProps"]["systemProxy"] = True
        config["appSettingProps"]["autoRun"] = False

    edit_config(data, seed)

if __name__ == "__main__":
    main()
