#include "shell/Background.h"

#include <QWidget>

void PaintBackground(QWidget* widget, const QColor& colour)
{
    // Buttons (option buttons among them) paint their background with the Button role.
    widget->setBackgroundRole(QPalette::Window);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
