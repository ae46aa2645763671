#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a distribution expects beside the programs, against the programs
themselves, read at test time:
  conventions_test.py man PROGRAM PAGE        the page names every command,
                                              option and variable of --help
  conventions_test.py bash FLICTOOL SCRIPT    bash offers every command and
                                              each command's options
  conventions_test.py zsh FLICTOOL SCRIPT     the zsh script parses and names
                                              them all
  conventions_test.py version VERSION SOURCE_DIR METAINFO PROGRAM...
                                              --version, the metainfo, the
                                              changelogs all give VERSION
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


class Help:
    """The --help of a program: its options, its commands (for a program
    whose usage line says COMMAND: the words that start an indented line),
    the options each command's line names, and its environment variables."""

    def __init__(self, program):
        r = run([program, "--help"], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if r.returncode != 0 or not r.stdout:
            fail(f"{program} --help: exit {r.returncode}, {r.stderr.strip()}")
        self.text = r.stdout
        option = re.compile(r"(?:^|(?<=[\s\[(]))(--?[A-Za-z][A-Za-z0-9-]*)")
        self.options = sorted(set(option.findall(self.text)))
        self.variables = sorted(set(re.findall(r"\b(KAVREL_[A-Z_]+)=", self.text)))
        self.commands = {}
        lines = self.text.splitlines()
        if lines and re.match(r"usage: \S+ COMMAND", lines[0], re.I):
            command = None
            for line in lines[1:]:
                m = re.match(r"  ([a-z][a-z0-9-]*)\b", line)
                if m:
                    command = m.group(1)
                    self.commands.setdefault(command, set())
                elif line.startswith("  -"):
                    command = None  # the program's own options
                if command and line.startswith("  "):
                    self.commands[command].update(option.findall(line))


def page_text(path):
    """The page's source with its escapes for '-' and fonts taken out."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace("\\-", "-").replace("\\&", "")


def mentions(text, word):
    return re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", text) is not None


def check_man(program, page):
    help_ = Help(program)
    text = page_text(page)
    for word in help_.options + help_.variables:
        if not mentions(text, word):
            fail(f"{page}: no {word} (in {os.path.basename(program)} --help)")
    # A command is a tagged paragraph of its own: ".TP", then its name.
    tagged = set(re.findall(r"^\.TP\n(?:\.B[IR]? +)?([a-z][a-z0-9-]*)", text, re.M))
    for command in help_.commands:
        if command not in tagged:
            fail(f"{page}: no paragraph for the command {command}")
    if not help_.options:
        fail(f"{program} --help names no option")
    print(f"{page}: {len(help_.options)} options, {len(help_.commands)} commands, "
          f"{len(help_.variables)} variables")


def bash_complete(script, words):
    """What the completion offers for the command line `words`, whose last
    word is the one being completed."""
    line = " ".join(words)
    shell = ('source "$1" || exit 1; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); '
             'COMP_LINE="$LINE"; COMP_POINT=${#COMP_LINE}; _flictool; printf "%s\\n" "${COMPREPLY[@]}"')
    r = run(["bash", "-c", shell, "_", os.path.abspath(script)] + words, env=dict(os.environ, LINE=line),
            cwd="/")
    if r.returncode != 0:
        fail(f"bash completion of '{line}': {r.stderr.strip()}")
    return set(r.stdout.split())


def check_bash(flictool, script):
    help_ = Help(flictool)
    offered = bash_complete(script, ["flictool", ""])
    for word in list(help_.commands) + ["--help", "--version"]:
        if word not in offered:
            fail(f"bash: 'flictool <Tab>' does not offer {word}")
    for command, options in help_.commands.items():
        offered = bash_complete(script, ["flictool", command, "-"])
        for option in options:
            if option not in offered:
                fail(f"bash: 'flictool {command} -<Tab>' does not offer {option}")
        stray = {w for w in offered if w.startswith("-")} - options
        if stray:
            fail(f"bash: 'flictool {command} -<Tab>' offers {sorted(stray)}, not in its --help line")
    # The rest are file names.
    offered = bash_complete(script, ["flictool", "info", "/et"])
    if "/etc" not in offered:
        fail(f"bash: 'flictool info /et<Tab>' offers {sorted(offered)}, not /etc")
    print(f"bash: {len(help_.commands)} commands and their options")


def check_zsh(flictool, script):
    help_ = Help(flictool)
    r = run(["zsh", "-n", script])
    if r.returncode != 0:
        fail(f"zsh -n {script}: {r.stderr.strip()}")
    with open(script, encoding="utf-8") as f:
        text = f.read()
    if not text.startswith("#compdef flictool\n"):
        fail(f"{script}: the first line is not '#compdef flictool'")
    for command, options in help_.commands.items():
        if not re.search(r"'" + re.escape(command) + r":", text):
            fail(f"zsh: no description of the command {command}")
        branch = re.search(r"^\s+(?:[\w-]+ \| )*" + re.escape(command) + r"(?: \| [\w-]+)*\)(.*?);;", text,
                           re.M | re.S)
        if not branch:
            fail(f"zsh: no branch for the command {command}")
            continue
        for option in options:
            if not re.search(r"'" + re.escape(option) + r"\[", branch.group(1)):
                fail(f"zsh: the branch of {command} does not offer {option}")
    print(f"zsh: {len(help_.commands)} commands and their options")


def check_version(version, source_dir, metainfo, programs):
    for program in programs:
        name = os.path.basename(program)
        r = run([program, "--version"], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if (r.returncode, r.stdout) != (0, f"{name} {version}\n"):
            fail(f"{name} --version: exit {r.returncode}, said {r.stdout!r}, not '{name} {version}'")
    releases = [r.get("version") for r in ET.parse(metainfo).getroot().iter("release")]
    if releases[:1] != [version]:
        fail(f"{metainfo}: newest release {releases[:1]}, not {version}")
    with open(os.path.join(source_dir, "CHANGELOG.md"), encoding="utf-8") as f:
        newest = re.search(r"^## (\S+) - ", f.read(), re.M)
    if not newest or newest.group(1) != version:
        fail(f"CHANGELOG.md: newest entry {newest and newest.group(1)}, not {version}")
    with open(os.path.join(source_dir, "debian/changelog"), encoding="utf-8") as f:
        debian = re.match(r"kavrel \(([^)-]+)(-[^)]*)?\)", f.readline())
    if not debian or debian.group(1) != version:
        fail(f"debian/changelog: newest entry {debian and debian.group(1)}, not {version}")
    print(f"version {version}: {len(programs)} programs, the metainfo and both changelogs")


def main(argv):
    kind, args = argv[1], argv[2:]
    {"man": check_man, "bash": check_bash, "zsh": check_zsh}.get(kind, lambda *a: None)(*args[:2])
    if kind == "version":
        check_version(args[0], args[1], args[2], args[3:])
    if kind not in ("man", "bash", "zsh", "version"):
        print(__doc__)
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
