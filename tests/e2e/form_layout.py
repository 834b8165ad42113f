"""Where each control of the main window sits, read from the window's own form (MainWindow.ui), so
that the clicks follow the form when a control moves."""

import xml.etree.ElementTree as ElementTree


class FormLayout:
    def __init__(self, ui_path):
        self.rects = {}  # control name -> (x, y, width, height) inside the window
        self.texts = {}
        root = ElementTree.parse(ui_path).getroot()
        self._walk(root.find("widget"), 0, 0, top=True)

    def _walk(self, widget, origin_x, origin_y, top=False):
        x, y = origin_x, origin_y
        rect = widget.find("property[@name='geometry']/rect")
        if rect is not None and top:
            self.window_size = (int(rect.find("width").text), int(rect.find("height").text))
        if rect is not None and not top:
            x += int(rect.find("x").text)
            y += int(rect.find("y").text)
            self.rects[widget.get("name")] = (x, y, int(rect.find("width").text),
                                              int(rect.find("height").text))
        text = widget.find("property[@name='text']/string")
        if text is not None:
            self.texts[widget.get("name")] = text.text or ""
        for child in widget.findall("widget"):
            self._walk(child, x, y)

    def name_of(self, caption):
        """The control that shows `caption`, so the test can speak the user's language."""
        for name, text in self.texts.items():
            if text == caption:
                return name
        raise KeyError(f"no control shows {caption!r}; has the form changed?")

    def centre(self, name):
        x, y, width, height = self.rects[name]
        return x + width // 2, y + height // 2

    def point_in(self, name, dx, dy):
        """A point `dx`, `dy` pixels inside the control's top-left corner."""
        x, y, _, _ = self.rects[name]
        return x + dx, y + dy
