#pragma once
// A file or folder dragged from a file manager onto the results-folder box names the folder the
// results go to: a folder itself, a file the folder that holds it.

#include <QString>

#include <optional>

class QMimeData;

// The folder a drop names, as the box shows a chosen folder: native separators and a trailing
// separator. Nothing for any other drop: text, an address that is not a local file, a path that
// does not exist, or several items (which of them would be meant?).
std::optional<QString> DroppedOutputFolder(const QMimeData* data);
