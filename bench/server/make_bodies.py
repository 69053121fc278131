#!/usr/bin/env python3
"""Writes upload bodies with correct check values, one a line, for upload.lua."""
import hashlib
import hmac
import random
import sys

count, key, path = int(sys.argv[1]), sys.argv[2].encode(), sys.argv[3]
rng = random.Random(7)
with open(path, "w") as out:
    for i in range(count):
        score, extra = rng.randint(1, 10_000_000), rng.randint(0, 300)
        digest = hmac.new(key, f"{score}:{extra}".encode(), hashlib.sha256).digest()
        cs = int.from_bytes(digest[:4], "big") & 0x7FFFFFFF
        out.write(f"name=bench+{i}&score={score}&ex={extra}&cs={cs}&tb={i % 3}\n")
