"""A private X server (Xvfb) and the xdotool/xclip commands that act on it as a person would."""

import os
import shutil
import subprocess
import time

from x_probe import ping


class XSession:
    """Xvfb on a display it picks itself (-displayfd), so parallel tests never collide."""

    def __init__(self, width=1024, height=768):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.server.kill()
            raise RuntimeError("Xvfb did not start (is the xvfb package installed?)")
        self.display = ":" + number.decode().strip()

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def run(self, *args, check=True, timeout=30):
        result = subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def run_bytes(self, *args, timeout=30):
        result = subprocess.run(list(args), env=self.env(), capture_output=True, timeout=timeout)
        if result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed: {result.stderr.decode().strip()}")
        return result.stdout

    # --- windows ---------------------------------------------------------------------------

    def windows_named(self, title):
        """Visible windows whose title is exactly `title`."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$", check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window):
        """(x, y, width, height) of a window, x and y on the screen."""
        out = self.run("xdotool", "getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def wait_for(self, probe, what, timeout=30, interval=0.1):
        """Polls `probe` until it returns something true; names `what` when it never does."""
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what}")
            time.sleep(interval)

    def wait_caught_up(self, window, what, timeout=30):
        """Waits until the program that owns `window` has dealt with everything sent to it so
        far (it answers a ping from its event loop); names `what` when it never does."""
        if not ping(self.display, window, timeout):
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")

    # --- pointer and keyboard ------------------------------------------------------------------

    def click_at(self, x, y):
        """Moves to a screen point, then clicks there. The server delivers the motion before the
        press, in order, so the program sees the pointer arrive before the button goes down."""
        self.run("xdotool", "mousemove", "--sync", str(x), str(y))
        self.run("xdotool", "click", "1")

    def focus(self, window):
        # No window manager gives focus here; the program is asked for it directly.
        self.run("xdotool", "windowfocus", "--sync", str(window), check=False)

    def key(self, *keys):
        self.run("xdotool", "key", *keys)

    def type_text(self, text):
        self.run("xdotool", "type", "--delay", "5", "--", text)

    def primary_selection(self):
        """The text last selected with the mouse (the X primary selection)."""
        return self.run("xclip", "-o", "-selection", "primary", check=False, timeout=10)

    def clear_primary_selection(self):
        """Takes the primary selection with an empty text, so no older selection is read as
        new; xclip keeps it until the next selection is made, then ends."""
        subprocess.run(["xclip", "-i", "-selection", "primary", "/dev/null"], env=self.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    def screenshot(self, path):
        """The whole screen as a PNG; returns the path written, or None when no tool could."""
        if shutil.which("import"):
            done = subprocess.run(["import", "-window", "root", str(path)], env=self.env(),
                                  capture_output=True, timeout=30)
            if done.returncode == 0:
                return path
        return None

    def window_screenshot(self, window, path):
        done = subprocess.run(["import", "-window", str(window), str(path)], env=self.env(),
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            raise RuntimeError(f"import -window {window} failed: {done.stderr.decode().strip()}")
        return path
