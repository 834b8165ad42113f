#pragma once
// Writes small but valid Photoshop documents for tests of the program (the converter's own tests
// have a fuller builder): 8-bit RGB, raw composite, optionally a resolution.

#include <QByteArray>
#include <QString>

// An RGB document of `width` x `height` pixels whose every pixel has the given colour.
QByteArray TinyRgbPsd(int width, int height, quint8 red, quint8 green, quint8 blue);
