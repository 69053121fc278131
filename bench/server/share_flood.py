#!/usr/bin/env python3
"""Other players' fetches while one address floods the service with idle connections.

usage: share_flood.py PORT FLOOD FETCHES
Holds FLOOD idle connections from 127.0.0.1 (opening a new one whenever the
service closes one for being idle), meanwhile sends FETCHES fetches over about
six seconds, past the service's idle time-out, each on a connection of its own
from other loopback addresses, and prints how many were answered 200.
"""
import resource
import select
import socket
import sys
import time

from loopback import connect_nonblocking

port, flood_count, fetch_count = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

poller = select.epoll()
flood = {}


def open_idle():
    s = connect_nonblocking(port)
    flood[s.fileno()] = s
    poller.register(s.fileno(), select.EPOLLIN)


def tend_flood():
    # A readable idle socket was either refused (a 503 answer: dropped) or
    # closed for being idle (no answer: replaced, keeping the flood up).
    for fd, _ in poller.poll(0, 1000):
        poller.unregister(fd)
        s = flood.pop(fd)
        try:
            refused = s.recv(16).startswith(b"HTTP/1.1 503")
        except OSError:
            refused = False
        s.close()
        if not refused:
            open_idle()


def fetch(i):
    s = socket.socket()
    s.settimeout(2)
    try:
        s.bind((f"127.0.0.{2 + i % 200}", 0))
        s.connect(("127.0.0.1", port))
        s.sendall(b"GET /tollix/getscores.php?tb=0 HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n")
        return s.recv(64).startswith(b"HTTP/1.1 200")
    except OSError:
        return False
    finally:
        s.close()


for _ in range(flood_count):
    open_idle()
end = time.time() + 2
while time.time() < end:
    tend_flood()
    time.sleep(0.05)
answered = 0
for i in range(fetch_count):
    tend_flood()
    answered += fetch(i)
    time.sleep(6.0 / fetch_count)
print(f"other addresses' fetches answered during the flood: {answered} of {fetch_count} "
      f"({100.0 * answered / fetch_count:.1f}%)")
