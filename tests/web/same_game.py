#!/usr/bin/env python3
"""The same game in the desktop build and in the browser's build under node.

A whole seeded game (written by tollix_same_game_script: play, boards cleared, the clock run out, the end page
with a name typed, back to the menu) and the settings page script run in both builds with the same arguments; the
state dumps and every stored file (the time-out's screenshot among them, byte for byte) must be equal. Only the wall clock's seconds and the log's
"Data folder:" line may differ. Exits 77 (skipped) when the browser build is not there.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

SEED = "7"
CLOCK = re.compile(r'("time": ?)\d{10,}')  # seconds since 1970, as analytics and the reminder keep them


def normal_text(text):
    text = CLOCK.sub(r"\1<clock>", text)
    return re.sub(r"Data folder: [^\n\"]*", "Data folder: <data>", text)


def normal_dump(value, key=""):
    if isinstance(value, dict):
        return {k: normal_dump(v, k) for k, v in value.items()}
    if isinstance(value, list):
        return [normal_dump(v, key) for v in value]
    if key == "time" and isinstance(value, (int, float)) and value > 1e9:
        return "<clock>"
    if isinstance(value, str):
        return normal_text(value)
    return value


def differences(a, b, where=""):
    """The first few places where two dumps differ, as readable lines."""
    if type(a) is not type(b):
        return [f"{where}: {a!r} / {b!r}"]
    if isinstance(a, dict):
        out = []
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                out.append(f"{where}/{k}: only in {'desktop' if k in a else 'browser'}")
            else:
                out += differences(a[k], b[k], f"{where}/{k}")
        return out
    if isinstance(a, list):
        if len(a) != len(b):
            return [f"{where}: {len(a)} entries / {len(b)}"]
        return [d for i, (x, y) in enumerate(zip(a, b)) for d in differences(x, y, f"{where}[{i}]")]
    return [] if a == b else [f"{where}: {a!r} / {b!r}"]


def run(cmd, cwd, label):
    done = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=400)
    if done.returncode != 0:
        sys.exit(f"{label} ended with status {done.returncode}:\n{done.stdout.decode(errors='replace')[-3000:]}")


def files_under(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def compare(case, desktop_dir, web_dir):
    faults = []
    dumps = []
    for d in (desktop_dir, web_dir):
        with open(os.path.join(d, "dump.json"), encoding="utf-8") as f:
            dumps.append(json.load(f))
    faults += [f"{case} dump {d}" for d in differences(*[normal_dump(x) for x in dumps])[:20]]
    mine, theirs = files_under(desktop_dir), files_under(web_dir)
    if sorted(mine) != sorted(theirs):
        faults.append(f"{case}: files {sorted(mine)} / {sorted(theirs)}")
    for name in sorted(set(mine) & set(theirs)):
        if name == "dump.json":
            continue
        a, b = mine[name], theirs[name]
        if name.endswith(".png") or a == b:
            same = a == b
        else:
            same = normal_text(a.decode(errors="replace")) == normal_text(b.decode(errors="replace"))
        if not same:
            faults.append(f"{case}: {name} differs")
    return faults, dumps[0]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--desktop", required=True)
    p.add_argument("--script-maker", required=True)
    p.add_argument("--node", required=True)
    p.add_argument("--web-build", required=True)
    p.add_argument("--scripts", required=True)
    p.add_argument("--server", help="tollix-server: the browser's recorded game is uploaded to it and must verify")
    a = p.parse_args()
    web = os.path.join(a.web_build, "tollix_node.js")
    if not os.path.exists(web):
        print(f"skipped: no browser build at {a.web_build} (make web builds it)")
        return 77

    top = tempfile.mkdtemp(prefix="tollix-same-game-")
    try:
        game = os.path.join(top, "game.txt")
        subprocess.run([a.script_maker, SEED, game], check=True, timeout=300)
        with open(game, encoding="utf-8") as f:
            lines = f.read().splitlines()
        quit_at = int(lines[-1].split()[0])
        # Paths relative to each run's own folder: the browser's program sees the host's files under /host.
        shutil.copy(os.path.join(a.scripts, "settings_page.txt"), os.path.join(top, "settings.txt"))
        cases = {"game": "../game.txt", "settings": "../settings.txt"}
        faults = []
        for case, script in cases.items():
            dirs = []
            for build, cmd in (("desktop", [a.desktop]), ("browser", [a.node, web])):
                d = os.path.join(top, f"{case}-{build}")
                os.makedirs(d)
                run(cmd + ["--headless", "--seed", SEED, "--storage", ".", "--script", script,
                           "--dump-state", "dump.json"], d, f"{case} in the {build} build")
                dirs.append(d)
            found, dump = compare(case, *dirs)
            faults += found
            if case == "game":
                faults += played_whole(dump, dirs[0])
                if a.server:
                    faults += browser_game_verifies(a.server, dirs[1], top)
        if faults:
            print("\n".join(faults))
            return 1
        print(f"same game: {len(lines)} script lines, {quit_at} frames, both builds equal")
        return 0
    finally:
        if os.environ.get("TOLLIX_KEEP"):  # for looking at the runs after a failure
            print(f"kept {top}")
        else:
            shutil.rmtree(top, ignore_errors=True)


def played_whole(dump, desktop_dir):
    """The script still plays what it is meant to: scores, boards cleared, the end page, a name kept."""
    text = json.dumps(dump)
    faults = []
    g = dump.get("globals", {})
    if not g.get("score", 0) > 0:
        faults.append("the game scored nothing")
    with open(os.path.join(desktop_dir, "settings.ini"), encoding="utf-8") as f:
        if "Ada Web" not in f.read():
            faults.append("the name typed on the end page was not kept")
    if "rm_menu" not in text:
        faults.append("the game did not end on the menu")
    return faults


def browser_game_verifies(server, web_dir, top):
    """The browser build's recorded game, uploaded as the game sends it, is played again and stored by a service
    that takes only such results."""
    with open(os.path.join(web_dir, "pending_replays.json"), encoding="utf-8") as f:
        kept = json.load(f)
    if not kept:
        return ["the browser's game kept no recorded game"]
    r = kept[0]
    name, score, extra, table = r["name"], int(r["score"]), int(r["extra"]), int(r["table"])
    rp_file = os.path.join(top, "rp.txt")
    with open(rp_file, "w", encoding="ascii") as f:
        f.write(r["rp"])
    env = dict(os.environ, TOLLIX_CHECK_KEY="tollix-dev-check-key")
    cs = subprocess.run([server, "check-value", "--name", name, "--score", str(score), "--extra", str(extra),
                         "--table", str(table), "--replay", rp_file], env=env, check=True, capture_output=True,
                        text=True).stdout.strip()
    log_path = os.path.join(top, "server.log")
    with open(log_path, "w") as log:
        proc = subprocess.Popen([server, "--port", "0", "--db", os.path.join(top, "verify.db"), "--dev",
                                 "--require-replay"], stderr=log, env=env)
    try:
        port = None
        for _ in range(100):
            m = re.search(r"listening on 127\.0\.0\.1:(\d+)", open(log_path).read())
            if m:
                port = int(m.group(1))
                break
            time.sleep(0.1)
        if port is None:
            return ["the service did not start: " + open(log_path).read()[-500:]]
        body = urllib.parse.urlencode({"name": name, "score": score, "ex": extra, "cs": cs, "tb": table,
                                       "rp": r["rp"]}).encode()
        try:
            answer = urllib.request.urlopen(f"http://127.0.0.1:{port}/tollix/savescores.php?", body, 30).read()
        except urllib.error.HTTPError as e:
            return [f"the browser's game was refused ({e.code}): " + open(log_path).read()[-800:]]
        if answer != b"0":
            return [f"the browser's game was answered {answer!r}"]
        stored = urllib.request.urlopen(f"http://127.0.0.1:{port}/tollix/replay/1", timeout=10).read()
        if not stored:
            return ["the verified game was not stored with its result"]
        return []
    finally:
        proc.terminate()
        proc.wait(timeout=20)


if __name__ == "__main__":
    sys.exit(main())
