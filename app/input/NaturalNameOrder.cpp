#include "input/NaturalNameOrder.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>

namespace {
// Qt collates the C locale by code points alone, numbers digit by digit ("a10" before "a2"). A
// user who runs with LANG=C still expects a file manager's order, so that locale gets the
// language-neutral collation.
QLocale CollationLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}
}  // namespace

NaturalNameOrder::NaturalNameOrder(const QLocale& locale) : collator_(CollationLocale(locale))
{
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

std::vector<qsizetype> NaturalNameOrder::order(const QStringList& names) const
{
    // One sort key per name: comparing keys is a byte comparison, far cheaper than collating
    // the same name again at every comparison of the sort.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names)
        keys.push_back(collator_.sortKey(name));
    std::vector<qsizetype> positions(static_cast<size_t>(names.size()));
    std::iota(positions.begin(), positions.end(), qsizetype{0});
    std::sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        const int byCollation = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        if (byCollation != 0)
            return byCollation < 0;
        return names[a] < names[b];
    });
    return positions;
}

void NaturalNameOrder::sort(QStringList& names) const
{
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype position : order(names))
        sorted.append(names[position]);
    names = std::move(sorted);
}
