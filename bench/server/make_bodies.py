#!/usr/bin/env python3
"""Writes upload bodies with correct check values, one a line, for nodes.lua.

usage: make_bodies.py COUNT KEY FILE SERVER_BINARY
Every body is a different result (the service stores an identical one only
once in ten minutes). The check values are worked out here for speed; the
first is compared with `tollix-server check-value`, so a change of formula on
the service's side stops the benchmark instead of turning every upload into
a refusal.
"""
import hashlib
import hmac
import os
import random
import subprocess
import sys

count, key, path, server = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]


def check_value(table, name, score, extra):
    text = f"{table}:{score}:{extra}:{name}".encode()
    digest = hmac.new(key.encode(), text, hashlib.sha256).digest()
    return int.from_bytes(digest[:4], "big") & 0x7FFFFFFF


rng = random.Random(7)
with open(path, "w") as out:
    for i in range(count):
        score, extra, table, name = rng.randint(1, 10_000_000), rng.randint(0, 300), i % 3, f"bench {i}"
        cs = check_value(table, name, score, extra)
        if i == 0:
            env = dict(os.environ, TOLLIX_CHECK_KEY=key)
            told = subprocess.run([server, "check-value", "--name", name, "--score", str(score), "--extra",
                                   str(extra), "--table", str(table)], env=env, check=True,
                                  capture_output=True, text=True).stdout.strip()
            if told != str(cs):
                sys.exit(f"make_bodies: check value {cs} here, {told} from {server}: formulas differ")
        out.write(f"name={name.replace(' ', '+')}&score={score}&ex={extra}&cs={cs}&tb={table}\n")
