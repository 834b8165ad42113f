#include "TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

TempTree::TempTree()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder for the test");
}

QString TempTree::at(const QString& relative) const
{
    return dir_.path() + "/" + relative;
}

QString TempTree::file(const QString& relative, const QByteArray& content)
{
    const QString full = at(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw std::runtime_error("cannot write test file " + full.toStdString());
    return full;
}

QString TempTree::folder(const QString& relative)
{
    const QString full = at(relative);
    if (!QDir().mkpath(full))
        throw std::runtime_error("cannot create test folder " + full.toStdString());
    return full;
}

#include <QSettings>

void ResetSettingsStore()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Quarnell", "Quarnell");
    store.clear();
    store.sync();
}
