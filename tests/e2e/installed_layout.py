#!/usr/bin/env python3
"""`cmake --install` into a scratch prefix lays the program out with its companions, a desktop
entry and an icon; the installed program, started through bin/velloran, finds its samples,
pointer and drag picture, and converts; the installed psdconvert works on its own."""

import argparse
import shutil
import struct
import subprocess
import sys
from pathlib import Path

from e2e_run import expect, run_pass
from first_run import first_run_scenario
from pdf_checks import check_result

COMPANIONS = ("velloran", "psdconvert", "HAND-M.CUR", "drag.ico")


def install(cmake, build, prefix):
    done = subprocess.run([cmake, "--install", str(build), "--prefix", str(prefix)],
                          capture_output=True, text=True, timeout=120)
    expect(done.returncode == 0, f"cmake --install failed:\n{done.stdout}{done.stderr}")


def check_layout(build, prefix):
    home = prefix / "lib" / "velloran"
    for name in COMPANIONS:
        expect((home / name).is_file(), f"{home / name} was not installed")
    for program in ("velloran", "psdconvert"):
        link = prefix / "bin" / program
        expect(link.is_symlink() and link.resolve() == (home / program).resolve(),
               f"{link} does not lead to {home / program}")
    built = sorted(p.name for p in (build / "bin" / "Samples").iterdir())
    installed = sorted(p.name for p in (home / "Samples").iterdir())
    expect(built and installed == built, f"installed Samples {installed}, built {built}")

    entry = prefix / "share" / "applications" / "velloran.desktop"
    expect(entry.is_file(), f"no desktop entry at {entry}")
    check = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
    expect(check.returncode == 0, f"{entry} is not a valid desktop entry: {check.stdout}")
    fields = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
    expect((prefix / "bin" / fields["Exec"].split()[0]).exists(),
           f"the desktop entry starts {fields['Exec']!r}, which bin/ does not hold")
    icon = prefix / "share" / "icons" / "hicolor" / "64x64" / "apps" / (fields["Icon"] + ".png")
    expect(icon.is_file(), f"the desktop entry's icon {icon} was not installed")
    header = icon.read_bytes()[:24]
    expect(header[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", header[16:24]) == (64, 64),
           f"{icon} is not a 64x64 PNG")


def check_psdconvert_alone(prefix, out):
    """The command line the README gives for scripts: success writes the PDF (status 0); a file
    that is no document fails with status 1 and one line naming it."""
    psdconvert = prefix / "bin" / "psdconvert"
    sample = sorted((prefix / "lib" / "velloran" / "Samples").iterdir())[0]
    pdf = out / "alone.pdf"
    done = subprocess.run([str(psdconvert), "-out", "pdf", "-o", str(pdf), str(sample)],
                          capture_output=True, text=True, timeout=120)
    expect(done.returncode == 0, f"psdconvert {sample.name} exited {done.returncode}: {done.stderr}")
    problems = check_result(sample, pdf)
    expect(not problems, "; ".join(problems))

    not_a_document = out / "notes.psd"
    not_a_document.write_text("just some notes\n")
    done = subprocess.run([str(psdconvert), "-out", "pdf", "-o", str(out / "notes.pdf"),
                           str(not_a_document)], capture_output=True, text=True, timeout=60)
    lines = done.stderr.strip().splitlines()
    expect(done.returncode == 1 and len(lines) == 1 and str(not_a_document) in lines[0],
           f"psdconvert on a non-document: status {done.returncode}, said {done.stderr!r}")
    expect(not (out / "notes.pdf").exists(), "a failed conversion left a PDF behind")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build folder to install from")
    parser.add_argument("--cmake", default="cmake", help="the cmake that made the build")
    parser.add_argument("--form", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    build, out = Path(args.build).resolve(), Path(args.out).resolve()
    shutil.rmtree(out, ignore_errors=True)
    prefix = out / "prefix"
    out.mkdir(parents=True)
    try:
        install(args.cmake, build, prefix)
        check_layout(build, prefix)
        check_psdconvert_alone(prefix, out)
    except AssertionError as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1

    # The program as a desktop would start it: through the link in bin/.
    session_args = argparse.Namespace(program=str(prefix / "bin" / "velloran"), form=args.form,
                                      out=str(out / "first-run"), window_shot=None)
    return run_pass(session_args, first_run_scenario(session_args))


if __name__ == "__main__":
    sys.exit(main())
