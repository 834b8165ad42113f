#!/usr/bin/env python3
"""A newcomer's first run: load the sample documents, keep the Samples folder closed, save the
results to a folder of one's own, start converting, read the closing message, close the window.
Then the PDFs are checked one by one."""

import sys
from pathlib import Path

from e2e_run import (check_pdfs, check_pointer_is, check_private_converter_folder,
                     check_saved_setting, common_arguments, expect, run_pass, samples_beside)

QUESTION_START = "Would you like this software to open the folder"


def first_run_scenario(args):
    """The pass as a function of the started session, for the installed program too."""
    def scenario(session, out):
        samples_folder, samples = samples_beside(args.program)
        companions = Path(args.program).resolve().parent

        # No window manager places the window here: it opens in the middle of the screen itself.
        screen_width, screen_height = map(int, session.x.run("xdotool", "getdisplaygeometry").split())
        x, y, width, height = session.x.geometry(session.window)
        expect(abs(2 * x + width - screen_width) <= 2 and abs(2 * y + height - screen_height) <= 2,
               f"the window opened at {x},{y} ({width}x{height}), not in the middle of the "
               f"{screen_width}x{screen_height} screen")

        # The hand shows over the buttons: the program found HAND-M.CUR beside itself.
        session.point_at(session.layout.name_of("Start Converting"))
        check_pointer_is(session, companions / "HAND-M.CUR", "over a button")

        session.click("Load Sample/Example Files")
        question = session.wait_for_box()
        expect(question.text.startswith(QUESTION_START),
               f"expected the question about the Samples folder, got {question!r}")
        session.answer_box(question, "Escape")  # No: a newcomer wants results first
        # A box the answer led to would be open once the program has dealt with the answer.
        session.x.wait_caught_up(session.window, "the program to finish with the answer")
        expect(not session.open_boxes(), f"another box after the answer: {session.open_boxes()}")

        # Pressing on an entry arms the list's reordering, under the drag picture.
        session.point_at("fileList", dx=40, dy=28)
        session.x.run("xdotool", "mousedown", "1")
        try:
            check_pointer_is(session, companions / "drag.ico", "over a pressed entry")
        finally:
            session.x.run("xdotool", "mouseup", "1")

        results = out / "PDF results"
        results.mkdir()
        session.click_option("Save results to this folder:")
        session.type_into("outputFolderEdit", str(results))
        if args.window_shot:
            session.x.run("xdotool", "mousemove", "--sync", "1000", "740")
            session.wait_until_settled("the window to stop showing the pointer's last hover")
            session.x.window_screenshot(session.window, args.window_shot)

        session.click("Start Converting")
        closing = session.wait_for_box(timeout=120)
        expect(closing.title == "Velloran" and closing.text == "Done.",
               f"the run ended with {closing!r}")
        session.answer_box(closing, "Return")

        check_pdfs(samples, results)
        check_saved_setting(session, "Text1", str(results))
        check_private_converter_folder(session)
        status = session.close_window()
        expect(status == 0, f"closing the window ended the program with status {status}")
        # Checked last: an opener the answer had started has long written its line by now.
        expect(not any("Samples" in line for line in session.opened()),
               f"answering No to the Samples question still opened {session.opened()}")
        print(f"{len(samples)} samples from {samples_folder} converted into {results}")

    return scenario


if __name__ == "__main__":
    parser = common_arguments(__doc__)
    parser.add_argument("--window-shot", help="also keep a picture of the window, ready to run")
    arguments = parser.parse_args()
    sys.exit(run_pass(arguments, first_run_scenario(arguments)))
