#!/usr/bin/env python3
"""The game package names, for each library the engine opens at run time, at least the version that has every
function the engine looks up in it (from Debian's symbols files), and any option it needs beyond them.

Arguments: the source folder, the game's .deb (or "-" to print the minimums found).
"""
import glob
import os
import re
import subprocess
import sys

# Options set through a function far older than they are: the version that added each (curl's own history).
OPTIONS = {"CURLOPT_PROTOCOLS_STR": ("libcurl4", "7.85.0"), "CURLOPT_REDIR_PROTOCOLS_STR": ("libcurl4", "7.85.0")}


def newer(a, b):
    return subprocess.run(["dpkg", "--compare-versions", a, "gt", b]).returncode == 0


def symbols_file(soname):
    """(package, {symbol: version}) from the symbols file that describes `soname`."""
    for path in glob.glob("/var/lib/dpkg/info/*.symbols"):
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for i, line in enumerate(lines):
            if not line.startswith(soname + " "):
                continue
            package = line.split()[1]
            versions = {}
            for entry in lines[i + 1:]:
                if entry and not entry.startswith((" ", "*", "|")):
                    break
                m = re.match(r"^ (\w+)@\S+ (\S+)", entry)
                if m:
                    versions[m.group(1)] = m.group(2)
            return package, versions
    sys.exit(f"FAIL: no symbols file describes {soname}")


def minimums(source):
    """Package -> (version, why) over every library the engine opens by name."""
    need = {}

    def want(package, version, why):
        if package not in need or newer(version, need[package][0]):
            need[package] = (version, why)

    for path in glob.glob(os.path.join(source, "engine", "**", "*.cpp"), recursive=True):
        text = open(path, encoding="utf-8").read()
        # Each library's look-ups follow its SharedLib, up to the next one.
        blocks = re.split(r'SharedLib\s+\w+\("', text)[1:]
        for block in blocks:
            soname = block.split('"', 1)[0]
            package, versions = symbols_file(soname)
            for symbol in re.findall(r'\.get\(\s*[\w.]+\s*,\s*"(\w+)"\)', block):
                if symbol not in versions:
                    sys.exit(f"FAIL: {symbol} is not in the symbols file of {soname}")
                want(package, versions[symbol], symbol)
        for option, (package, version) in OPTIONS.items():
            if option in text:
                want(package, version, option)
    return need


def main():
    source, deb = sys.argv[1:3]
    need = minimums(source)
    if deb == "-":
        for package, (version, why) in sorted(need.items()):
            print(f"{package} (>= {version})  # {why}")
        return
    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True, check=True).stdout
    stated = {}
    for alternative in depends.split(","):
        for item in alternative.split("|"):
            m = re.match(r"\s*([\w.+-]+)(?:\s*\(>=\s*([^)]+)\))?", item)
            if m:
                stated[m.group(1)] = m.group(2)
    wrong = []
    for package, (version, why) in sorted(need.items()):
        have = "nothing" if package not in stated else stated[package] or "no version"
        if package not in stated or stated[package] is None or newer(version, stated[package]):
            wrong.append(f"{package}: needs >= {version} for {why}, the package says {have}")
    if wrong:
        sys.exit("FAIL: Depends too loose:\n  " + "\n  ".join(wrong))
    print("run-time depends: ok")


if __name__ == "__main__":
    main()
