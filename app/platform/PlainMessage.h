#pragma once
// The box of an expected condition ("No files added."): OK only, no icon, the application title.

#include <QString>

class Platform;
class QWidget;

void ShowPlainMessage(Platform& platform, QWidget* owner, const QString& text);
