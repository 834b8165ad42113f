#pragma once
// Who the program says it is: the product name (the window caption) and the title that message
// boxes show.

#include <QString>

inline const QString ProductName = QStringLiteral("Velloran");

// The title derived from a product name: the name without its last word, shortened word by word
// while longer than 40 characters. A name without a blank keeps its whole name.
QString DeriveApplicationTitle(const QString& productName);

// The caption of every message box that names none of its own: the title derived from the
// product name.
QString ApplicationTitle();
