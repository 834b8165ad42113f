"""What a result must be: a valid PDF whose page is as large as the document prints.

The page size comes from the document itself (pixels and resolution), read here on its own,
so a converter that misreads the resolution cannot agree with itself."""

import re
import struct
import subprocess

RESOLUTION_INFO = 1005
DEFAULT_PPI = 72.0


def document_print_size(psd_path):
    """(width, height) in points of a .psd or .psb: pixels * 72 / pixels per inch.

    The resolution resource stores pixels per inch as 16.16 fixed point whatever unit the
    document shows; without one (or with a nonsense value) the document prints at 72 ppi."""
    with open(psd_path, "rb") as f:
        header = f.read(26)
        if len(header) < 26 or header[:4] != b"8BPS":
            raise AssertionError(f"{psd_path} is not a Photoshop document")
        height, width = struct.unpack(">II", header[14:22])
        (mode_data_length,) = struct.unpack(">I", f.read(4))
        f.seek(mode_data_length, 1)
        (resources_length,) = struct.unpack(">I", f.read(4))
        resources = f.read(resources_length)
    x_ppi = y_ppi = None
    at = 0
    while at + 12 <= len(resources):
        ident = struct.unpack(">H", resources[at + 4:at + 6])[0]
        name_length = resources[at + 6]
        at += 6 + ((1 + name_length + 1) & ~1)
        (size,) = struct.unpack(">I", resources[at:at + 4])
        data = resources[at + 4:at + 4 + size]
        at += 4 + ((size + 1) & ~1)
        if ident == RESOLUTION_INFO and len(data) >= 16:
            x_ppi = struct.unpack(">I", data[0:4])[0] / 65536.0
            y_ppi = struct.unpack(">I", data[8:12])[0] / 65536.0
    if not (x_ppi and y_ppi and 1.0 <= x_ppi <= 1e6 and 1.0 <= y_ppi <= 1e6):
        x_ppi = y_ppi = DEFAULT_PPI
    return width * 72.0 / x_ppi, height * 72.0 / y_ppi


def qpdf_check(pdf_path):
    """Problems qpdf finds in the file's structure, empty when there are none."""
    result = subprocess.run(["qpdf", "--check", str(pdf_path)], capture_output=True, text=True,
                            timeout=120)
    # 0: fine, 3: warnings only (qpdf still reads the whole file; anything it warns about counts).
    if result.returncode == 0 and "WARNING" not in result.stdout + result.stderr:
        return ""
    return (result.stdout + result.stderr).strip()


def pdf_pages_and_size(pdf_path):
    """(page count, (width, height) in points of the first page) as pdfinfo reads them."""
    result = subprocess.run(["pdfinfo", str(pdf_path)], capture_output=True, text=True,
                            timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"pdfinfo cannot read {pdf_path}: {result.stderr.strip()}")
    pages = int(re.search(r"^Pages:\s+(\d+)", result.stdout, re.M).group(1))
    size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", result.stdout, re.M)
    return pages, (float(size.group(1)), float(size.group(2)))


def check_result(psd_path, pdf_path):
    """Every way the PDF made from `psd_path` is wrong, as sentences; empty when it is right."""
    problems = []
    structure = qpdf_check(pdf_path)
    if structure:
        problems.append(f"{pdf_path.name}: qpdf --check: {structure}")
        return problems
    pages, (width, height) = pdf_pages_and_size(pdf_path)
    want_width, want_height = document_print_size(psd_path)
    if pages != 1:
        problems.append(f"{pdf_path.name}: {pages} pages, not 1")
    # pdfinfo prints six significant digits; the PDF itself may round to hundredths.
    if abs(width - want_width) > 0.015 or abs(height - want_height) > 0.015:
        problems.append(f"{pdf_path.name}: page is {width} x {height} pt; the document prints at "
                        f"{want_width:.3f} x {want_height:.3f} pt")
    return problems
