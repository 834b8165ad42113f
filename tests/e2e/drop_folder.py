#!/usr/bin/env python3
"""A folder dropped onto the list from another program: a real XDND drag from a second X client
(a stand-in for a file manager), onto the list, then "Save results in folder of original file"
and a run. Every document below the folder, subfolders too, gets its PDF beside it. A folder
dropped onto the results-folder box names that folder there, not its file:// address."""

import shutil
import subprocess
import sys
import threading
import time

from e2e_run import (check_pdfs_beside, check_saved_setting, common_arguments, expect, run_pass,
                     samples_beside)

SOURCE_TITLE = "Drag source"
TAKEN = ("copy", "link")  # what the list may answer; a move would have the source delete


class SourceReports:
    """The drag source's report lines ("started", "over <action>", "dropped <action>"), read as
    they come so that the test can wait on them."""

    def __init__(self, stream):
        self._lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self._lines.append(line.strip())

    def lines(self):
        with self._lock:
            return list(self._lines)

    def last(self, word):
        """What the last line that starts with `word` says after it; None before there is one."""
        for line in reversed(self.lines()):
            if line.startswith(word + " "):
                return line[len(word) + 1:]
        return None

    def wait_for(self, x, probe, what, timeout=30):
        try:
            return x.wait_for(probe, what, timeout=timeout)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; the drag source said {self.lines()}") from None


def drag(session, source_window, target_name, reports):
    """Presses on the source window and moves, in small steps as a hand would, onto the middle
    of the target control, then lets go once the target has answered that it takes the drop.
    Returns how the source says the drop ended."""
    x = session.x
    sx, sy, _, _ = x.geometry(source_window)
    start = (sx + 40, sy + 40)
    end = session.screen_point(*session.layout.centre(target_name))
    x.run("xdotool", "mousemove", "--sync", *map(str, start))
    x.run("xdotool", "mousedown", "1")
    # Far enough to tell a drag from a click, still on the source.
    start = (start[0] + 20, start[1])
    x.run("xdotool", "mousemove", "--sync", *map(str, start))
    reports.wait_for(x, lambda: "started" in reports.lines(), "the drag to start")
    steps = 20
    for i in range(1, steps + 1):
        point = (start[0] + (end[0] - start[0]) * i // steps,
                 start[1] + (end[1] - start[1]) * i // steps)
        x.run("xdotool", "mousemove", *map(str, point))
        # A hand's pace, part of the gesture rather than a wait: each step reaches the drag as
        # a motion of its own, so it crosses into the list as a person's drag does instead of
        # jumping there in one coalesced move.
        time.sleep(0.03)
    reports.wait_for(x, lambda: reports.last("over") in TAKEN,
                     "the control under the pointer to answer that it takes the drop")
    x.run("xdotool", "mouseup", "1")
    return reports.wait_for(x, lambda: reports.last("dropped"), "the drop to end")


def drop_folder(args):
    def scenario(session, out):
        _, samples = samples_beside(args.program)
        # A designer's folder: documents at the top and in a subfolder with a space in its name.
        folder = out / "Dropped folder"
        (folder / "older work").mkdir(parents=True)
        documents = []
        for i, sample in enumerate(samples):
            place = folder if i % 2 == 0 else folder / "older work"
            documents.append(shutil.copy(sample, place / sample.name))

        source_env = session.x.env()
        source_env["XDG_RUNTIME_DIR"] = str(session.workdir / "runtime")

        # The results-folder box takes a dropped folder as its folder.
        results = folder / "older work"
        source = subprocess.Popen([args.drag_source, str(results)], env=source_env,
                                  stdout=subprocess.PIPE, text=True)
        reports = SourceReports(source.stdout)
        try:
            window = session.x.wait_for(lambda: session.x.windows_named(SOURCE_TITLE),
                                        "the drag source's window")[0]
            session.x.wait_caught_up(window, "the drag source to handle its first events")
            outcome = drag(session, window, "outputFolderEdit", reports)
            expect(outcome in TAKEN, f"the folder box did not take the drop (the source reports {outcome})")
            session.x.wait_caught_up(session.window, "the program to finish with the drop")
            expect(not session.open_boxes(), "the drop on the folder box was answered with a message box")
        finally:
            source.kill()
            source.wait(timeout=10)
        session.x.wait_for(lambda: not session.x.windows_named(SOURCE_TITLE), "the first drag source to go")

        source = subprocess.Popen([args.drag_source, str(folder)], env=source_env,
                                  stdout=subprocess.PIPE, text=True)
        reports = SourceReports(source.stdout)
        try:
            window = session.x.wait_for(lambda: session.x.windows_named(SOURCE_TITLE),
                                        "the drag source's window")[0]
            session.x.wait_caught_up(window, "the drag source to handle its first events")
            empty_list = session.picture()
            outcome = drag(session, window, "fileList", reports)
            expect(outcome in TAKEN, f"the list did not take the drop (the source reports {outcome})")
            session.x.wait_for(lambda: session.picture() != empty_list,
                               "the list to change after the drop", timeout=30, interval=0.3)
            session.wait_until_settled("the list to show the dropped folder's documents")
            expect(not session.open_boxes(), "the drop was answered with a message box")

            session.click_option("Save results in folder of original file")
            session.click("Start Converting")
            closing = session.wait_for_box(timeout=120)
            expect(closing.text == "Done.", f"the run ended with {closing!r}")
            session.answer_box(closing, "Return")
        finally:
            source.kill()
            source.wait(timeout=10)

        check_pdfs_beside(documents)
        check_saved_setting(session, "Option2", "True")
        check_saved_setting(session, "Text1", f"{results}/")
        print(f"{len(documents)} dropped documents converted beside themselves")

    return run_pass(args, scenario)


if __name__ == "__main__":
    parser = common_arguments(__doc__)
    parser.add_argument("--drag-source", required=True, help="the test's drag source program")
    sys.exit(drop_folder(parser.parse_args()))
