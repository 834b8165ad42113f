#include "platform/ApplicationIdentity.h"

QString DeriveApplicationTitle(const QString& productName)
{
    QString result = productName;
    // The last word always goes once; further words only while the title is still too long.
    do {
        const qsizetype blank = result.lastIndexOf(u' ');
        if (blank < 0)
            break;
        result = result.left(blank);
    } while (result.size() > 40);
    return result;
}

QString ApplicationTitle()
{
    return DeriveApplicationTitle(ProductName);
}
