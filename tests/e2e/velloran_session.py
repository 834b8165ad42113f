"""The program started as a newcomer meets it: a fresh home folder, no settings, its own temporary
folder, and a person at the mouse and keyboard (xdotool)."""

import os
import stat
import subprocess
from pathlib import Path

from box_text import first_character_point
from form_layout import FormLayout
from x_probe import request_close

TITLE = "Velloran"
ERROR_TITLE = "Application Error"

# A stand-in for the desktop's opener: the test sees what the program asked to open, and no real
# file manager or browser ever starts.
FAKE_OPENER = """#!/bin/sh
printf '%s\\n' "$*" >> "$VELLORAN_E2E_OPENED"
"""


def flat(ppm):
    """Whether a binary PPM picture is all one colour."""
    pixels = ppm.split(maxsplit=4)[4]
    return pixels == pixels[:3] * (len(pixels) // 3)


class MessageBox:
    def __init__(self, window, title, text):
        self.window, self.title, self.text = window, title, text

    def __repr__(self):
        return f"{self.title!r} box: {self.text!r}"


class VelloranSession:
    def __init__(self, xsession, program, form_ui, workdir):
        self.x = xsession
        self.program = Path(os.path.abspath(program))  # a link stays a link
        self.layout = FormLayout(form_ui)
        self.workdir = Path(workdir)
        self.home = self.workdir / "home"
        self.tmpdir = self.workdir / "tmp"
        self.opened_log = self.workdir / "opened.txt"
        self.log_path = self.workdir / "velloran.log"
        self.process = None
        self.window = None

    # --- start and stop ---------------------------------------------------------------------

    def environment(self):
        fake_bin = self.workdir / "fake-bin"
        runtime = self.workdir / "runtime"
        for folder in (self.home / "Desktop", self.tmpdir, fake_bin, runtime):
            folder.mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        for opener in ("xdg-open", "gio", "kde-open", "gnome-open"):
            script = fake_bin / opener
            script.write_text(FAKE_OPENER)
            script.chmod(script.stat().st_mode | stat.S_IXUSR)
        env = self.x.env()
        for inherited in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CURRENT_DESKTOP",
                          "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                          "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR"):
            env.pop(inherited, None)
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(runtime),
            "TMPDIR": str(self.tmpdir),
            "PATH": f"{fake_bin}{os.pathsep}{env.get('PATH', '/usr/bin:/bin')}",
            "BROWSER": str(fake_bin / "xdg-open"),
            "VELLORAN_E2E_OPENED": str(self.opened_log),
            "LANG": "C.UTF-8",
        })
        return env

    def start(self):
        env = self.environment()
        log = open(self.log_path, "wb")
        self.process = subprocess.Popen([str(self.program)], env=env,
                                        stdout=log, stderr=subprocess.STDOUT, cwd=self.workdir)
        width, height = self.layout.window_size

        def main_window():
            if self.process.poll() is not None:
                raise AssertionError(f"velloran ended at start with status {self.process.returncode}; "
                                     f"its output is in {self.log_path}")
            for window in self.x.windows_named(TITLE):
                if self.x.geometry(window)[2:] == (width, height):
                    return window
            return None

        self.window = self.x.wait_for(main_window, "the Velloran window", timeout=30)
        # The window maps before its first paint: wait until the program has handled what the
        # server sent it at the start, and the window shows its drawing and keeps it.
        self.x.wait_caught_up(self.window, "the Velloran window to handle its first events")
        self.wait_until_settled("the Velloran window's first drawing")
        return self.window

    def close_window(self, timeout=15):
        """Closes the window as its close button would; returns the program's exit status."""
        request_close(self.x.display, self.window)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("velloran did not end after its window was closed")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)

    # --- acting on the window ---------------------------------------------------------------

    def screen_point(self, window_x, window_y):
        x, y, _, _ = self.x.geometry(self.window)
        return x + window_x, y + window_y

    def click(self, caption):
        """Clicks the control that shows `caption`, in its middle."""
        self.x.click_at(*self.screen_point(*self.layout.centre(self.layout.name_of(caption))))

    def click_option(self, caption):
        """Clicks an option button on its round mark, where a person aims."""
        name = self.layout.name_of(caption)
        _, _, _, height = self.layout.rects[name]
        self.x.click_at(*self.screen_point(*self.layout.point_in(name, 7, height // 2)))

    def point_at(self, name, dx=None, dy=None):
        x, y, width, height = self.layout.rects[name]
        px = x + (width // 2 if dx is None else dx)
        py = y + (height // 2 if dy is None else dy)
        self.x.run("xdotool", "mousemove", "--sync", *map(str, self.screen_point(px, py)))

    def type_into(self, name, text):
        """Clicks into a text box, selects what it holds and types `text` over it."""
        self.x.click_at(*self.screen_point(*self.layout.centre(name)))
        self.x.focus(self.window)
        self.x.key("ctrl+a")
        self.x.type_text(text)

    # --- message boxes ----------------------------------------------------------------------

    def open_boxes(self):
        boxes = [w for w in self.x.windows_named(TITLE) if w != self.window]
        return boxes + self.x.windows_named(ERROR_TITLE)

    def wait_for_box(self, timeout=30):
        """The next message box, with its title and text."""
        def box_shown():
            if self.process.poll() is not None:
                raise AssertionError(f"velloran ended with status {self.process.returncode} "
                                     f"while a message box was awaited; see {self.log_path}")
            return self.open_boxes()

        window = self.x.wait_for(box_shown, "a message box", timeout=timeout)[0]
        title = TITLE if window not in self.x.windows_named(ERROR_TITLE) else ERROR_TITLE
        return MessageBox(window, title, self.read_box_text(window))

    def read_box_text(self, window):
        """Selects the box's text with the mouse, from its first character to past its end, and
        reads the selection."""
        x, y, width, height = self.x.geometry(window)
        start_x, start_y = self.x.wait_for(lambda: first_character_point(self.x.env(), window),
                                           "the message box to show its text", timeout=15)
        self.x.clear_primary_selection()
        self.x.run("xdotool", "mousemove", "--sync", str(x + start_x), str(y + start_y))
        self.x.run("xdotool", "mousedown", "1")
        for step in range(1, 5):
            self.x.run("xdotool", "mousemove", "--sync",
                       str(x + start_x + step * (width - 2 - start_x) // 4),
                       str(y + start_y + step * (height - 2 - start_y) // 4))
        self.x.run("xdotool", "mouseup", "1")
        text = self.x.wait_for(lambda: self.x.primary_selection(), "the box's selected text",
                               timeout=15)
        return text.replace("\r", "\n").strip()

    def answer_box(self, box, key):
        """Answers a box from the keyboard: Return takes the default button, Escape the
        cancelling one (No in a Yes/No box)."""
        self.x.focus(box.window)
        self.x.key(key)
        self.x.wait_for(lambda: box.window not in self.open_boxes(),
                        f"the {box!r} to close", timeout=10)

    def picture(self):
        """The window's pixels, to tell whether it changed."""
        return self.x.run_bytes("import", "-window", str(self.window), "-depth", "8", "ppm:-")

    def wait_until_settled(self, what, timeout=60):
        """Waits until the window shows a drawing (not one flat colour, as before its first
        paint) and looks the same in two pictures a moment apart, e.g. after a drop, whose
        folder is scanned while the window goes on drawing."""
        last = [None]

        def unchanged():
            picture = self.picture()
            same = picture == last[0] and not flat(picture)
            last[0] = picture
            return same

        self.x.wait_for(unchanged, what, timeout=timeout, interval=0.5)

    def opened(self):
        """What the program asked the desktop to open, one request a line."""
        if not self.opened_log.exists():
            return []
        return self.opened_log.read_text().splitlines()

