#pragma once
// Who the program says it is: the product name (the window caption), the title that message
// boxes show, and the folder it runs from, where its companions live.

#include <QString>

inline const QString ProductName = QStringLiteral("Velloran");

// The title derived from a product name: the name without its last word, shortened word by word
// while longer than 40 characters. A name without a blank keeps its whole name.
QString DeriveApplicationTitle(const QString& productName);

// Sets the application title from the product name.
void SetApplicationTitle();
// The caption of every message box that names none of its own.
QString ApplicationTitle();

// The folder that holds the running program (tests point it elsewhere).
QString ApplicationFolder();
void SetApplicationFolder(const QString& folder);
