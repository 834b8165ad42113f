#pragma once
// Names in the order a file manager shows them: digits compare as numbers ("a2" before "a10"),
// letter case does not separate names ("B" between "a" and "c"), and the user's language decides
// the rest. Names that still compare equal ("Photo" and "photo", "a02" and "a2") fall back to
// their code points, so the order is total and never depends on the order names came in.

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

class NaturalNameOrder {
public:
    explicit NaturalNameOrder(const QLocale& locale = QLocale());

    // The positions of `names` in natural order: names[result[0]] comes first.
    std::vector<qsizetype> order(const QStringList& names) const;
    void sort(QStringList& names) const;

private:
    QCollator collator_;
};
