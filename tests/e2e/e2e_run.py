"""What every end-to-end pass shares: a clean output folder, the X server and the program, the
screenshot kept on failure, and the checks of the results and the settings."""

import argparse
import configparser
import os
import shutil
import sys
import time
import traceback
from pathlib import Path

from pdf_checks import check_result
from velloran_session import VelloranSession
from x_probe import icon_file_picture, pointer_picture
from xsession import XSession


def common_arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True, help="the velloran program to start")
    parser.add_argument("--form", required=True, help="the window's form (app/shell/MainWindow.ui)")
    parser.add_argument("--out", required=True, help="folder for this pass (emptied first)")
    return parser


def run_pass(args, scenario):
    """Runs `scenario(session, out)` against a freshly started program; on failure keeps a
    screenshot and the program's output beside the pass's other files and says where."""
    out = Path(args.out).resolve()
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    started = time.monotonic()
    with XSession() as x:
        session = VelloranSession(x, args.program, args.form, out / "session")
        try:
            session.start()
            scenario(session, out)
        except Exception:
            traceback.print_exc()
            shot = x.screenshot(out / "failure.png")
            print(f"FAILED; screenshot: {shot or 'none could be taken'}; program output: "
                  f"{session.log_path}", file=sys.stderr)
            if session.log_path.exists():
                print(session.log_path.read_text(errors="replace")[-3000:], file=sys.stderr)
            return 1
        finally:
            session.stop()
    print(f"passed in {time.monotonic() - started:.1f} s")
    return 0


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def check_pointer_is(session, picture_file, where):
    """The pointer shown now is the picture in `picture_file`: the same shape, and the same hot
    spot when the file names one."""
    want_hot, want_shape = icon_file_picture(picture_file)

    def shown():
        hot, shape = pointer_picture(session.x.display)
        return shape == want_shape and (want_hot is None or hot == want_hot)

    session.x.wait_for(shown,
                       f"the pointer {where} to be {picture_file.name}", timeout=15)


def check_pdfs(documents, folder):
    """One valid PDF per document in `folder`, named after it, with the document's print size;
    nothing else."""
    want = sorted(Path(d).stem + ".pdf" for d in documents)
    got = sorted(p.name for p in Path(folder).iterdir() if p.is_file())
    expect(got == want, f"the results folder {folder} holds {got}, expected {want}")
    problems = []
    for document in documents:
        problems += check_result(Path(document), Path(folder) / (Path(document).stem + ".pdf"))
    expect(not problems, "wrong results:\n  " + "\n  ".join(problems))


def check_pdfs_beside(documents):
    """Each document has its valid PDF beside it, and its folder holds no other PDF."""
    for folder in sorted({Path(d).parent for d in documents}):
        here = [d for d in documents if Path(d).parent == folder]
        want = sorted(Path(d).stem + ".pdf" for d in here)
        got = sorted(p.name for p in folder.glob("*.pdf"))
        expect(got == want, f"{folder} holds the PDFs {got}, expected {want}")
    problems = [p for d in documents for p in check_result(Path(d), Path(d).with_suffix(".pdf"))]
    expect(not problems, "wrong results:\n  " + "\n  ".join(problems))


def check_saved_setting(session, key, value):
    """The choice is kept where the README says: ~/.config/Quarnell/Quarnell.conf, [Velloran]."""
    path = session.home / ".config" / "Quarnell" / "Quarnell.conf"
    expect(path.exists(), f"no settings file at {path}")
    config = configparser.ConfigParser(interpolation=None, strict=False)
    config.optionxform = str
    config.read(path, encoding="utf-8")
    expect(config.has_section("Velloran"), f"{path} has no [Velloran] section")
    saved = config.get("Velloran", key, fallback=None)
    expect(saved == value, f"{path}: {key}={saved!r}, expected {value!r}")


def check_private_converter_folder(session):
    """The run wrote its converter into the user's own temporary folder, and only there."""
    folder = session.tmpdir / f"velloran-{os.getuid()}"
    expect(folder.is_dir(), f"the run made no {folder}")
    mode = folder.stat().st_mode & 0o777
    expect(mode == 0o700, f"{folder} is open to others (mode {mode:o})")


def samples_beside(program):
    folder = Path(program).resolve().parent / "Samples"
    documents = sorted(p for p in folder.iterdir() if p.is_file()) if folder.is_dir() else []
    expect(documents, f"no sample documents in {folder}; the build makes them")
    return folder, documents
