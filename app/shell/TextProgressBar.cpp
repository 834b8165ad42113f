/*
 * Keeps its own text and a real value; text() returns the stored text, so the bar paints it where
 * a percentage would stand.
 */
#include "shell/TextProgressBar.h"

#include "conversion/RunProgress.h"

#include <cmath>

TextProgressBar::TextProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    QProgressBar::setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

QString TextProgressBar::text() const
{
    return text_;
}

void TextProgressBar::setText(const QString& text)
{
    text_ = text;
    update();
}

void TextProgressBar::setBarValue(double value)
{
    value_ = RunProgress::onScale(value);
    // The bar's integer position is the scaled value rounded half away from zero, so 42.5 shows as
    // 43.
    QProgressBar::setValue(static_cast<int>(std::lround(value_)));
    update();
}
