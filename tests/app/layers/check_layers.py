#!/usr/bin/env python3
"""Checks the shape of app/: includes point only down the floors (platform, input, then
conversion and editing side by side, shell on top), no test double or test seam is compiled into
the program, and no file or name in the code is named after a designed control number.

    check_layers.py APP_FOLDER      exit 0 when the shape holds, 1 with one line per fault
"""

import pathlib
import re
import sys

FLOOR = {"platform": 0, "input": 1, "conversion": 2, "editing": 2, "shell": 3}
DESIGNED_NAME = re.compile(
    r"\b(PushButton\d+\w*|Form1\w*|ListView1\w*|CommonDialog1|Text1\w*|Option[12]\w*|Frame\d+\w*"
    r"|ProgressBar1|GetSubDirectories2016|Form_Load|Form_Unload)\b")
TEST_ONLY = re.compile(r"\b(\w*ForTests\w*|\w*TestSeams?\w*|Scripted\w*|ScopedPlatform)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/[^"]+"', re.MULTILINE)
STRING_OR_COMMENT = re.compile(r'"(?:\\.|[^"\\])*"|//[^\n]*|/\*.*?\*/', re.DOTALL)


def faults(app):
    found = []
    for path in sorted(app.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".ui") or not path.is_file():
            continue
        relative = path.relative_to(app)
        if DESIGNED_NAME.search(path.name):
            found.append(f"{relative}: the file is named after a designed control")
        if path.suffix == ".ui":
            continue
        text = path.read_text(encoding="utf-8")
        own = relative.parts[0] if len(relative.parts) > 1 else None
        for target in INCLUDE.findall(text):
            if own in FLOOR and target in FLOOR and target != own and FLOOR[target] >= FLOOR[own]:
                found.append(f"{relative}: includes {target}/, which is not below {own}/")
        code = STRING_OR_COMMENT.sub(" ", text)
        for name in sorted(set(m.group(0) for m in DESIGNED_NAME.finditer(code))):
            found.append(f"{relative}: the name {name} is a designed control number")
        for name in sorted(set(m.group(0) for m in TEST_ONLY.finditer(code))):
            found.append(f"{relative}: {name} belongs to the tests, not the program")
    return found


def main():
    app = pathlib.Path(sys.argv[1])
    if not (app / "platform").is_dir():
        print(f"{app} is not the program's folder", file=sys.stderr)
        return 2
    found = faults(app)
    for line in found:
        print(line)
    print(f"{len(found)} faults in the shape of {app}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
