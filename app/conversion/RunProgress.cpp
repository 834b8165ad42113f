#include "conversion/RunProgress.h"

#include <cmath>

void RunProgress::setText(const QString& text)
{
    text_ = text;
    emit changed();
}

void RunProgress::setValue(double value)
{
    if (std::isnan(value) || value < 0)
        value = 0;
    if (value > 100)
        value = 100;
    value_ = value;
    emit changed();
}
