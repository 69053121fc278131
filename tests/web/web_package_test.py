#!/usr/bin/env python3
"""scripts/web-package on a small page: names after content, mentions rewritten, copies, manifest, worker list.

usage: web_package_test.py scripts/web-package
"""
import gzip
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

package = sys.argv[1]
failures = []
passed = 0


def expect(ok, what):
    global passed
    passed += bool(ok)
    if not ok:
        failures.append(what)
    print(("ok   " if ok else "FAIL ") + what)


def pack(files):
    work = tempfile.mkdtemp(prefix="tollix-pack-")
    src = os.path.join(work, "in")
    os.makedirs(src)
    for name, text in files.items():
        open(os.path.join(src, name), "wb").write(text if isinstance(text, bytes) else text.encode())
    out = os.path.join(work, "site")
    run = subprocess.run([package, out, src], capture_output=True, text=True)
    return run, out


run, site = pack({
    "index.html": '<!doctype html><html><head><link rel="stylesheet" href="page.css"></head>'
                  '<body><script src="game.js"></script></body></html>\n',
    "page.css": "body { background: url(back.svg); }\n" * 40,
    "back.svg": '<svg xmlns="http://www.w3.org/2000/svg"/>\n',
    # Mentions inside longer names stay: "mytollix.data", "datafile_tollix.data", "tollix.data.old", "game.json".
    "game.js": "var a = 'tollix.wasm', b = \"tollix.data\", c = 'mytollix.data', d = 'datafile_tollix.data';\n"
               "var e = 'tollix.data.old', f = 'game.json';\n" * 30,
    "tollix.wasm": b"\0asm\1\0\0\0" + bytes(5000),
    "tollix.data": bytes(range(256)) * 64,
})
expect(run.returncode == 0, "packs a page, its script, style and program " + run.stderr.strip())
names = set(os.listdir(site)) if run.returncode == 0 else set()
hashed = {n for n in names if re.search(r"\.[0-9a-f]{16}\.[a-z]+$", n)}
for stem, ext in (("game", "js"), ("page", "css"), ("back", "svg"), ("tollix", "wasm"), ("tollix", "data"),
                  ("install", "js"), ("icon-192", "png"), ("icon-512", "png"), ("icon-maskable-512", "png")):
    found = [n for n in hashed if n.startswith(stem + ".") and n.endswith("." + ext)]
    expect(len(found) == 1, f"{stem}.{ext} named after its content")
    for n in found:
        digest = hashlib.sha256(open(os.path.join(site, n), "rb").read()).hexdigest()[:16]
        expect(n == f"{stem}.{digest}.{ext}", f"{n}: the name is its final content's hash")
expect({"index.html", "sw.js", "manifest.webmanifest"} <= names, "page, worker and manifest keep their names")

if run.returncode == 0:
    page = open(os.path.join(site, "index.html")).read()
    js = open(os.path.join(site, next(n for n in hashed if n.startswith("game.")))).read()
    css = open(os.path.join(site, next(n for n in hashed if n.startswith("page.")))).read()
    for text, name in ((page, "index.html"), (js, "game.js"), (css, "page.css")):
        refs = set(re.findall(r"""(?:url\(|['"])([A-Za-z0-9_.-]+\.(?:js|css|svg|wasm|data|png))(?=['")])""", text))
        for ref in sorted(refs):
            if ref in ("mytollix.data", "datafile_tollix.data"):
                continue
            expect(ref in names, f"{name} mentions {ref}, which is in the site")
    expect("'mytollix.data'" in js and "'datafile_tollix.data'" in js and "'tollix.data.old'" in js
           and "'game.json'" in js, "longer names that contain a file's name are left alone")
    expect("'tollix.wasm'" not in js and '"tollix.data"' not in js, "the program's names are rewritten in the glue")
    expect('rel="manifest"' in page and "install." in page and 'name="theme-color" content="#222328"' in page,
           "the page gets the manifest, theme colour and the worker's installer")

    manifest = json.load(open(os.path.join(site, "manifest.webmanifest")))
    expect(manifest["display"] == "standalone" and manifest["orientation"] == "portrait", "standalone, portrait")
    expect(manifest["theme_color"] == "#222328" and manifest["background_color"] == "#222328",
           "palette 0's background as the theme")
    expect(sorted((i["sizes"], i["purpose"]) for i in manifest["icons"]) ==
           [("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")], "icons at 192 and 512, one maskable")
    expect(all(i["src"] in names for i in manifest["icons"]), "the icons are in the site")

    worker = open(os.path.join(site, "sw.js")).read()
    listed = json.loads(re.search(r"const FILES = (\[.*?\]);", worker, re.S).group(1))
    served = {n for n in names if not n.endswith((".gz", ".br")) and n != "sw.js"}
    expect({f["url"] for f in listed} == served, "the worker lists every file of the build and nothing else")
    expect(all(hashlib.sha256(open(os.path.join(site, f["url"]), "rb").read()).hexdigest() == f["sha256"]
               for f in listed), "with each file's digest")
    for n in names:
        if n.endswith(".gz"):
            expect(gzip.decompress(open(os.path.join(site, n), "rb").read()) ==
                   open(os.path.join(site, n[:-3]), "rb").read(), f"{n} is its file")
    brs = [n for n in names if n.endswith(".br")]
    expect(any(n.startswith("tollix.") and n.endswith(".wasm.br") for n in brs), "a Brotli copy of the module")
    for n in brs:
        plain = subprocess.run(["brotli", "-dc", os.path.join(site, n)], capture_output=True).stdout
        expect(plain == open(os.path.join(site, n[:-3]), "rb").read(), f"{n} is its file")
    expect(not any(n.startswith("icon") and n.endswith((".gz", ".br")) for n in names), "no copies of PNGs")

# Refusals: what the service's policy would stop, or names the packager cannot make whole.
for files, what in (
        ({"index.html": "<html><head></head><body><script>go()</script></body></html>"}, "an inline script"),
        ({"index.html": "<html><head><style>p{}</style></head></html>"}, "an inline style"),
        ({"index.html": '<html><head></head><body onload="go()"></body></html>'}, "a handler attribute"),
        ({"index.html": '<html><head><script src="a.js"></script></head></html>', "a.js": "'b.js'",
          "b.js": "'a.js'"}, "files that mention each other"),
        ({"page.html": "<html></html>"}, "no index.html"),
        ({"index.html": "<html></html>", "sw.js": "x"}, "a page file named like the worker")):
    run, _ = pack(files)
    expect(run.returncode != 0 and "web-package:" in run.stderr, "refuses " + what)

print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
