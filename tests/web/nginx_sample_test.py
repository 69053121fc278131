#!/usr/bin/env python3
"""The nginx sample serving the browser game: a real nginx answers /tollix/play/ as tollix-server does.

usage: nginx_sample_test.py --server PATH/TO/tollix-server --package scripts/web-package --snippet deploy/nginx-tollix-play.conf
Packs a small stand-in build, serves the same folder from both, and compares
status, the headers that matter and the bytes of every answer. Exit 77 when
nginx is not installed.
"""
import argparse
import http.client
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

COMPARED = ["content-type", "cache-control", "content-encoding", "vary", "x-content-type-options",
            "content-security-policy", "content-range", "location"]


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def ask(port, target, headers=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.putrequest("GET", target, skip_host=True, skip_accept_encoding=True)
    c.putheader("Host", "t")
    for k, v in (headers or {}).items():
        c.putheader(k, v)
    c.endheaders()
    r = c.getresponse()
    body = r.read()
    got = {k.lower(): v for k, v in r.getheaders()}
    c.close()
    return r.status, got, body


def wait_port(port, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--package", required=True)
    ap.add_argument("--snippet", required=True)
    a = ap.parse_args()
    nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
    if nginx is None:
        print("nginx is not installed: skipped")
        return 77
    work = tempfile.mkdtemp(prefix="tollix-nginx-")
    procs = []
    try:
        inputs = os.path.join(work, "in")
        os.makedirs(inputs)
        open(os.path.join(inputs, "index.html"), "w").write(
            '<!doctype html><html><head><meta charset="utf-8"><title>t</title>'
            '<link rel="stylesheet" href="page.css"></head><body><script src="game.js"></script></body></html>\n')
        open(os.path.join(inputs, "page.css"), "w").write("body { background: #222328; }\n" * 20)
        open(os.path.join(inputs, "game.js"), "w").write("fetch('tollix.wasm'); fetch('tollix.data');\n" * 20)
        open(os.path.join(inputs, "tollix.wasm"), "wb").write(b"\0asm\1\0\0\0" + bytes(4000))
        open(os.path.join(inputs, "tollix.data"), "wb").write(bytes(range(256)) * 400)
        site = os.path.join(work, "site")
        subprocess.run([a.package, site, inputs], check=True, stdout=subprocess.DEVNULL)
        open(os.path.join(site, ".hidden"), "w").write("hidden")
        open(os.path.join(work, "outside.txt"), "w").write("outside")
        os.symlink("../outside.txt", os.path.join(site, "out.txt"))

        snippet = open(a.snippet).read().replace("/usr/share/tollix/web/", site + "/")
        modules = "/usr/lib/nginx/modules/ngx_http_brotli_static_module.so"
        if not os.path.exists(modules):
            snippet = re.sub(r"\n\s*brotli_static on;", "", snippet)
        open(os.path.join(work, "play.conf"), "w").write(snippet)
        nport = free_port()
        temp = os.path.join(work, "tmp")
        os.makedirs(temp)
        conf = (("load_module %s;\n" % modules if os.path.exists(modules) else "") +
                f"daemon off;\nmaster_process off;\nworker_processes 1;\npid {work}/nginx.pid;\n"
                f"error_log {work}/error.log;\nevents {{}}\nhttp {{\n  access_log off;\n"
                f"  client_body_temp_path {temp}/b; proxy_temp_path {temp}/p; fastcgi_temp_path {temp}/f;\n"
                f"  uwsgi_temp_path {temp}/u; scgi_temp_path {temp}/s;\n"
                f"  server {{\n    listen 127.0.0.1:{nport};\n    include {work}/play.conf;\n  }}\n}}\n")
        open(os.path.join(work, "nginx.conf"), "w").write(conf)
        procs.append(subprocess.Popen([nginx, "-p", work, "-c", os.path.join(work, "nginx.conf")],
                                      stderr=subprocess.DEVNULL))
        log = open(os.path.join(work, "server.log"), "w+")
        procs.append(subprocess.Popen([a.server, "--port", "0", "--db", os.path.join(work, "db"), "--dev",
                                       "--web-root", site], stderr=log))
        sport = None
        for _ in range(200):
            log.seek(0)
            m = re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read())
            if m:
                sport = int(m.group(1))
                break
            time.sleep(0.05)
        if sport is None or not wait_port(nport):
            print("could not start both", open(os.path.join(work, "error.log")).read())
            return 1

        names = sorted(n for n in os.listdir(site) if not n.endswith((".gz", ".br")) and not n.startswith(".")
                       and n != "out.txt")
        data = next(n for n in names if n.endswith(".data"))
        cases = [("/tollix/play/", {}), ("/tollix/play/", {"Accept-Encoding": "gzip"}),
                 ("/tollix/play/", {"Accept-Encoding": "gzip, deflate, br"}), ("/tollix/play", {})]
        cases += [("/tollix/play/" + n, {"Accept-Encoding": "gzip, deflate, br"}) for n in names]
        cases += [("/tollix/play/" + data, {"Range": "bytes=10-19"}),
                  ("/tollix/play/" + data, {"Range": "bytes=0-1,0-1,0-1"})]
        # The link out is refused by the service only: see the sample's note on disable_symlinks.
        refused = ["/tollix/play/.hidden", "/tollix/play/%2e%2e/outside.txt", "/tollix/play/sub/../../outside.txt"]
        failures = []
        for target, headers in cases:
            s_status, s_headers, s_body = ask(sport, target, headers)
            n_status, n_headers, n_body = ask(nport, target, headers)
            what = f"{target} {headers}"
            if s_status != n_status:
                failures.append(f"{what}: status {s_status} (service) vs {n_status} (nginx)")
            # nginx writes its own page for a redirect: only where it leads is compared.
            for h in (["location"] if s_status == 301 else COMPARED):
                if h == "location":
                    sv, nv = s_headers.get(h, ""), re.sub(r"^https?://[^/]+", "", n_headers.get(h, ""))
                else:
                    sv, nv = s_headers.get(h, ""), n_headers.get(h, "")
                if sv != nv:
                    failures.append(f"{what}: {h}: {sv!r} (service) vs {nv!r} (nginx)")
            if s_status == 200 and s_body != n_body:
                failures.append(f"{what}: bodies differ ({len(s_body)} vs {len(n_body)} bytes)")
            # Each revalidates against its own validator.
            for port, got in ((sport, s_headers), (nport, n_headers)):
                if "etag" in got and ask(port, target, dict(headers, **{"If-None-Match": got["etag"]}))[0] != 304:
                    failures.append(f"{what}: no 304 from port {port}")
        for target in refused:
            for port in (sport, nport):
                status, _, body = ask(port, target)
                if target.endswith("out.txt") and port == nport:
                    continue
                if status < 400 or b"outside" in body or b"hidden" in body:
                    failures.append(f"{target}: served by port {port} ({status})")
        status, _, body = ask(sport, "/tollix/play/out.txt")
        if status < 400 or b"outside" in body:
            failures.append(f"/tollix/play/out.txt: served by the service ({status})")
        for f in failures:
            print("FAIL", f)
        print(f"{len(cases) + len(refused) - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    finally:
        for p in procs:
            p.terminate()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


sys.exit(main())
