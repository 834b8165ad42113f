/*
 * Stores the progress bar's text and value, holding each value within 0..100 and signalling
 * changed() after every set.
 */
#include "conversion/RunProgress.h"

#include <cmath>

void RunProgress::setText(const QString& text)
{
    text_ = text;
    emit changed();
}

double RunProgress::onScale(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return value > 100 ? 100 : value;
}

void RunProgress::setValue(double value)
{
    value_ = onScale(value);
    emit changed();
}
