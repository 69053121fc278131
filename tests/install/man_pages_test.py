#!/usr/bin/env python3
"""The manual pages render cleanly and name every option and command the programs' --help lists.

Arguments: the game's executable, the service's executable, the folder of the pages.
"""
import os
import re
import subprocess
import sys

ANSI = re.compile(r"\x1b\[[0-9;]*m")
OVERSTRIKE = re.compile(r".\x08")
SECTION = re.compile(r"^[A-Z][A-Z ]+$")


def render(page):
    """The page as plain text, long lines and no hyphenation, so words are whole; fails on any warning."""
    args = ["groff", "-man", "-Tascii", "-wall", "-rLL=400n", "-rHY=0"]
    check = subprocess.run(args + ["-z", page], capture_output=True, text=True)
    if check.returncode != 0 or check.stderr.strip():
        sys.exit(f"FAIL: {page} does not render cleanly:\n{check.stderr}")
    out = subprocess.run(args + ["-P-c", page], capture_output=True, text=True, check=True).stdout
    return OVERSTRIKE.sub("", ANSI.sub("", out))


def sections(text):
    """Section name -> its text."""
    found, name = {}, None
    for line in text.splitlines():
        if SECTION.match(line):
            name = line.strip()
            found[name] = ""
        elif name:
            found[name] += line + "\n"
    return found


def help_of(exe, *words):
    """Options and subcommands as --help lists them."""
    text = subprocess.run([exe, *words, "--help"], capture_output=True, text=True, check=True).stdout
    options, commands, in_commands = [], [], False
    for line in text.splitlines():
        if re.match(r"^\S.*:$", line):
            in_commands = line.startswith("Subcommands")
            continue
        m = re.match(r"^  (-\S+)", line)
        if m and not in_commands:
            options += [o for o in m.group(1).split(",") if o.startswith("-")]
        elif in_commands and re.match(r"^  [a-z]", line):
            commands.append(line.split()[0])
    return options, commands


def has_word(text, word):
    return re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", text) is not None


def entries(commands_text, names):
    """The COMMANDS section cut into each command's entry: from its tag line to the next command's."""
    cut, current = {}, None
    for line in commands_text.splitlines():
        tag = line.strip().split(" ")[0] if line.startswith("       ") and not line.startswith("        ") else ""
        if tag in names:
            current = tag
            cut[current] = ""
        if current:
            cut[current] += line + "\n"
    return cut


def main():
    game, server, pages = sys.argv[1:4]
    missing = []

    text = render(os.path.join(pages, "tollix.6"))
    options, _ = help_of(game)
    part = sections(text).get("OPTIONS", "")
    missing += [f"tollix.6 OPTIONS: {o}" for o in options if not has_word(part, o)]

    text = render(os.path.join(pages, "tollix-server.1"))
    found = sections(text)
    options, commands = help_of(server)
    missing += [f"tollix-server.1 OPTIONS: {o}" for o in options if not has_word(found.get("OPTIONS", ""), o)]
    missing += [f"tollix-server.1 SYNOPSIS: {c}" for c in commands if not has_word(found.get("SYNOPSIS", ""), c)]
    cut = entries(found.get("COMMANDS", ""), set(commands))
    for command in commands:
        if command not in cut:
            missing.append(f"tollix-server.1 COMMANDS: {command}")
            continue
        sub_options, _ = help_of(server, command)
        missing += [f"tollix-server.1 COMMANDS {command}: {o}" for o in sub_options
                    if o not in ("-h", "--help") and not has_word(cut[command], o)]
    if missing:
        sys.exit("FAIL: missing from the manual pages:\n  " + "\n  ".join(missing))
    print("man pages: ok")


if __name__ == "__main__":
    main()
