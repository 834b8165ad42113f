#pragma once
// Fills a widget's background with one colour, whatever role its style paints it with.

#include <QColor>

class QWidget;

void PaintBackground(QWidget* widget, const QColor& colour);
