#!/usr/bin/env python3
"""Holds idle and slow-sending connections open against a server until killed.

usage: hold_connections.py PORT IDLE SLOW
Idle connections send nothing; slow ones send one byte of a request every
second, never finishing it, and reconnect when the server gives up on them.
"""
import selectors
import sys
import time

from loopback import connect_nonblocking

port, idle_count, slow_count = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
REQUEST = b"GET /tollix/getscores.php?tb=0 HTTP/1.1\r\nHost: bench\r\nX-Pad: " + b"a" * 4000

sel = selectors.DefaultSelector()
idle = [connect_nonblocking(port) for _ in range(idle_count)]
slow = {}
for _ in range(slow_count):
    s = connect_nonblocking(port)
    slow[s] = 0
print(f"holding {idle_count} idle and {slow_count} slow connections", flush=True)
while True:
    time.sleep(1)
    for s in list(slow):
        pos = slow[s]
        try:
            sent = s.send(REQUEST[pos:pos + 1])
            slow[s] = (pos + sent) % len(REQUEST)
        except (BlockingIOError, InterruptedError):
            pass
        except OSError:
            s.close()
            del slow[s]
            slow[connect_nonblocking(port)] = 0
