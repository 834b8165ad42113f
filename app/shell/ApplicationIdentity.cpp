#include "shell/ApplicationIdentity.h"

#include <QCoreApplication>

namespace {
QString title = ProductName;
QString folderOverride;
}  // namespace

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

void SetApplicationTitle()
{
    title = DeriveApplicationTitle(ProductName);
}

QString ApplicationTitle()
{
    return title;
}

QString ApplicationFolder()
{
    return folderOverride.isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride;
}

void SetApplicationFolder(const QString& folder)
{
    folderOverride = folder;
}
