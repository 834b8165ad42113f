#pragma once
// The box of an expected condition ("No files added."): OK only, no icon, the application title.

#include <QString>

class QWidget;

void ShowPlainMessage(QWidget* owner, const QString& text);
