/*
 * Computes the long-wait display: a rounding helper that holds its rounding mode fixed, the wait
 * counter text, and the capped creeping bar value.
 */
#include "conversion/WaitAnimation.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

qint32 BankersRound(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<qint32>::min();
    constexpr double highest = std::numeric_limits<qint32>::max();
    if (value <= lowest)
        return std::numeric_limits<qint32>::min();
    if (value >= highest)
        return std::numeric_limits<qint32>::max();
    // std::nearbyint follows the current rounding mode; set it explicitly so that a library that
    // changed it cannot change the result.
    const int previous = std::fegetround();
    // In this mode halves go to the even neighbour; the caller's mode is restored right after.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(previous);
    return static_cast<qint32>(rounded);
}

QString WaitText(const QString& callerText, int roundsPastGrace)
{
    QString text = callerText;
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    return text + QStringLiteral("Please wait.. ") + QString::number(roundsPastGrace);
}

double CreepingBarValue(qint32 value, std::optional<qint32> count, int steps)
{
    const double start = value;
    qint32 step = 0;
    double limit = 100;
    // Example: 4 documents, value 25: share 25, step rounds 2.5 to 2, limit 48; after 3 steps 31,
    // after 20 steps held at 48. From 20 documents on, share/10 is at most 0.5 and the step rounds
    // to 0, so the value stays at its start.
    if (count && *count >= 1) {
        const double share = 100.0 / *count;
        step = BankersRound(share / 10);
        limit = BankersRound(share + start - step);
    } else {
        step = BankersRound((100.0 - start) / 10);
        limit = 100.0 - step;
    }
    const double crept = static_cast<double>(steps) * step + start;
    return std::clamp(std::min(crept, limit), 0.0, 100.0);
}
