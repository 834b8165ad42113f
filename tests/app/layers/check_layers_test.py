#!/usr/bin/env python3
"""Each rule of check_layers.py finds its fault in a small program folder made for it, and a
folder that keeps every rule passes."""

import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_layers  # noqa: E402

GOOD = {
    "platform/Platform.h": '#pragma once\n#include <QString>\n',
    "input/FileListModel.h": '#include "platform/Platform.h"\n',
    "conversion/Batch.cpp": '#include "input/FileListModel.h"\n// in Form1 comments are free\n'
                            'const char* tag = "in Velloran2021/08/31.Form1.PushButton2_Click ";\n',
    "editing/ListEditor.cpp": '#include "input/FileListModel.h"\n',
    "shell/MainWindow.cpp": '#include "conversion/Batch.h"\n#include "editing/ListEditor.h"\n',
}
CASES = [
    ("an include pointing up", {"input/Bad.cpp": '#include "shell/MainWindow.h"\n'}, "not below input/"),
    ("sideways between conversion and editing", {"editing/Bad.cpp": '#include "conversion/Batch.h"\n'},
     "not below editing/"),
    ("a designed control as a name", {"shell/Bad.cpp": "void MainWindow::PushButton7_Click() {}\n"},
     "PushButton7_Click is a designed control number"),
    ("a designed control as a file name", {"editing/PushButton7.cpp": "\n"}, "named after a designed control"),
    ("a test seam in the program", {"conversion/Bad.cpp": "void SetRunnerRoundForTests(int);\n"},
     "belongs to the tests"),
    ("the scripted desktop in the program", {"platform/ScriptedPlatform.h": "class ScriptedPlatform;\n"},
     "belongs to the tests"),
]


def build(root, files):
    for relative, text in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        build(root, GOOD)
        if check_layers.faults(root):
            print("a folder that keeps every rule was faulted:", check_layers.faults(root))
            failures += 1
    for what, extra, expected in CASES:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            build(root, {**GOOD, **extra})
            found = check_layers.faults(root)
            if not any(expected in line for line in found):
                print(f"{what}: expected a fault containing {expected!r}, got {found}")
                failures += 1
    print(f"{len(CASES) + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
