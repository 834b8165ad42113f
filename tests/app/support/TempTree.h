#pragma once
// A temporary folder for one test, with helpers to lay out files in it.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "QtPrinters.h"

class TempTree {
public:
    TempTree();
    QString path() const { return dir_.path(); }
    // The full path of `relative` inside the tree.
    QString at(const QString& relative) const;
    // Writes a file (creating its folders) and returns its full path.
    QString file(const QString& relative, const QByteArray& content = {});
    // Creates a folder (and its parents) and returns its full path.
    QString folder(const QString& relative);

private:
    QTemporaryDir dir_;
};

// Empties the program's settings store (tests keep it in a private temporary folder).
void ResetSettingsStore();
