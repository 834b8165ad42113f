#pragma once
// Loads a Windows cursor file (.cur) as a Qt cursor, keeping the hot spot the file names.

#include <QCursor>
#include <QString>

// Throws AppError when the file cannot be read or is not a cursor or icon file.
QCursor LoadCursorFile(const QString& path);
