"""Three things xdotool cannot do, done through Xlib directly: read the picture of the pointer the
program shows (XFixes), ask a window to close as a window manager's close button would
(WM_DELETE_WINDOW), and learn that a program has dealt with everything sent to it so far
(_NET_WM_PING)."""

import ctypes
import ctypes.util
import itertools
import struct
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.POINTER(_Event)]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
_xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
_ping_tokens = itertools.count(1)


class _Display:
    def __init__(self, name):
        self.handle = _x11.XOpenDisplay(name.encode())
        if not self.handle:
            raise RuntimeError(f"cannot open X display {name}")

    def __enter__(self):
        return self.handle

    def __exit__(self, *exc):
        _x11.XCloseDisplay(self.handle)


def pointer_picture(display):
    """The pointer as the server shows it now: (hot spot, frozenset of its opaque pixels).
    Colours are left out: the shape tells pictures apart."""
    with _Display(display) as handle:
        image = _xfixes.XFixesGetCursorImage(handle)
        if not image:
            raise RuntimeError("the X server does not report the pointer (XFixes missing?)")
        try:
            c = image.contents
            opaque = set()
            for y in range(c.height):
                for x in range(c.width):
                    if (c.pixels[y * c.width + x] >> 24) & 0xFF:
                        opaque.add((x, y))
            return (c.xhot, c.yhot), frozenset(opaque)
        finally:
            _x11.XFree(image)


def icon_file_picture(path):
    """The same description for the first image of a .cur or .ico file (32-bit images with their
    AND mask, as the program's own drawing script writes them). An icon names no hot spot: it
    is None, and the program that shows it picks one."""
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind not in (1, 2) or count < 1:
        raise AssertionError(f"{path} is not an icon or cursor file")
    _, _, _, _, field1, field2, _, offset = struct.unpack("<BBBBHHII", data[6:22])
    hot = (field1, field2) if kind == 2 else None
    _, width, double_height, _, bits = struct.unpack("<IiiHH", data[offset:offset + 16])
    height = double_height // 2
    if bits != 32:
        raise AssertionError(f"{path}: only 32-bit images are read here, not {bits}-bit")
    pixels = data[offset + 40:offset + 40 + width * height * 4]
    opaque = set()
    for row in range(height):
        y = height - 1 - row  # bottom-up rows
        for x in range(width):
            if pixels[(row * width + x) * 4 + 3]:
                opaque.add((x, y))
    return hot, frozenset(opaque)


def request_close(display, window):
    """Sends WM_DELETE_WINDOW, what a title bar's close button does under a window manager."""
    with _Display(display) as handle:
        event = _Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = _x11.XInternAtom(handle, b"WM_PROTOCOLS", False)
        event.client.format = 32
        event.client.data[0] = _x11.XInternAtom(handle, b"WM_DELETE_WINDOW", False)
        event.client.data[1] = 0  # CurrentTime
        if not _x11.XSendEvent(handle, window, False, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        _x11.XFlush(handle)


def ping(display, window, timeout):
    """Sends the window's program a _NET_WM_PING and waits for its answer, which it gives from its
    event loop once it has handled every event that reached it before. So an answer means the
    program has caught up: what it was going to show in reply to earlier input is shown (a
    message box opened from a handler is mapped before the answer leaves). Returns False when no
    answer came within `timeout` seconds."""
    token = next(_ping_tokens)
    with _Display(display) as handle:
        root = _x11.XDefaultRootWindow(handle)
        protocols = _x11.XInternAtom(handle, b"WM_PROTOCOLS", False)
        ping_atom = _x11.XInternAtom(handle, b"_NET_WM_PING", False)
        # The answer goes to the root window, as to a window manager.
        _x11.XSelectInput(handle, root, STRUCTURE_NOTIFY_MASK)
        event = _Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = protocols
        event.client.format = 32
        event.client.data[0] = ping_atom
        event.client.data[1] = token  # the answer carries it back, so only our own ping counts
        event.client.data[2] = window
        if not _x11.XSendEvent(handle, window, False, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        _x11.XFlush(handle)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while _x11.XPending(handle):
                answer = _Event()
                _x11.XNextEvent(handle, ctypes.byref(answer))
                c = answer.client
                if (c.type == CLIENT_MESSAGE and c.message_type == protocols
                        and c.data[0] == ping_atom and c.data[1] == token and c.data[2] == window):
                    return True
            time.sleep(0.01)
        return False
