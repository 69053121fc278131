#!/usr/bin/env python3
"""What one Range header full of ranges costs the service.

usage: range_flood.py PATH/TO/tollix-server
Starts the service on 1,000 made-up results and prints: the bytes answered to
one request for the tables page whose Range header repeats "0-" (about 3.9 KB);
the service's resident memory before and after 20 connections send it and read
nothing; and the 95th percentile of 200 table fetches while 14 clients repeat
it without pause.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

RANGES = 1280


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        text = f.read()
    return (int(re.search(r"VmRSS:\s+(\d+)", text).group(1)) / 1024,
            int(re.search(r"VmHWM:\s+(\d+)", text).group(1)) / 1024)


def flood_request():
    return (b"GET /tollix/ HTTP/1.1\r\nHost: b\r\nRange: bytes=" + b",".join([b"0-"] * RANGES) + b"\r\n\r\n")


def answered_bytes(port):
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(30)
    s.sendall(flood_request()[:-2] + b"Connection: close\r\n\r\n")
    total = 0
    head = b""
    while True:
        chunk = s.recv(1 << 20)
        if not chunk:
            break
        if len(head) < 4096:
            head += chunk[:4096]
        total += len(chunk)
    s.close()
    body = total - (head.find(b"\r\n\r\n") + 4)
    return total, body, head.split(b"\r\n", 1)[0].decode()


def fetch_ms(port):
    start = time.perf_counter()
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(30)
    s.sendall(b"GET /tollix/getscores.php?tb=0 HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n")
    while s.recv(65536):
        pass
    s.close()
    return (time.perf_counter() - start) * 1000


def main():
    binary = sys.argv[1]
    work = tempfile.mkdtemp(prefix="tollix-range-")
    db = os.path.join(work, "db")
    subprocess.run([binary, "seed", "--db", db, "--count", "1000"], check=True, stdout=subprocess.DEVNULL)
    log = open(os.path.join(work, "log"), "w+")
    server = subprocess.Popen([binary, "--port", "0", "--db", db, "--dev", "--connections-per-address", "1000",
                               "--request-timeout", "60"], stderr=log)
    try:
        port = None
        for _ in range(100):
            log.seek(0)
            m = re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read())
            if m:
                port = int(m.group(1))
                break
            time.sleep(0.1)
        print(f"request: {len(flood_request())} bytes, {RANGES} ranges")
        total, body, status = answered_bytes(port)
        print(f"answer: {status}; {total} bytes ({body} of body)")

        before, _ = rss_mb(server.pid)
        held = []
        for _ in range(20):
            s = socket.create_connection(("127.0.0.1", port))
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.sendall(flood_request())
            held.append(s)
        time.sleep(3)
        after, peak = rss_mb(server.pid)
        print(f"resident with 20 such requests unread: {before:.1f} MB before, {after:.1f} MB after "
              f"(peak {peak:.1f} MB)")
        for s in held:
            s.close()

        stop = threading.Event()

        def flood():
            while not stop.is_set():
                try:
                    answered_bytes(port)
                except OSError:
                    pass

        threads = [threading.Thread(target=flood) for _ in range(14)]
        for t in threads:
            t.start()
        time.sleep(1)
        times = sorted(fetch_ms(port) for _ in range(200))
        stop.set()
        for t in threads:
            t.join()
        print(f"table fetch p95 while 14 clients repeat it: {times[189]:.1f} ms (median {times[100]:.1f} ms)")
    finally:
        server.terminate()
        server.wait()


main()
