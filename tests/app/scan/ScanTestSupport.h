#pragma once
// Shared set-up of the scan tests: a scanner on a scripted platform (so that a report is seen,
// not shown) that lets events run at every offer and reads the disk through a reader that a test
// can make fail, and helpers that read results relative to the tree.

#include "input/FolderScanner.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"
#include "support/TestDoubles.h"

#include <QStringList>
#include <gtest/gtest.h>

class ScanTest : public ::testing::Test {
protected:
    // `paths` with the tree's own prefix taken off, so that tables read as relative names.
    QStringList relative(const QStringList& paths) const
    {
        QStringList out;
        const QString prefix = tree.path() + "/";
        for (const QString& p : paths)
            out << (p.startsWith(prefix) ? p.mid(prefix.size()) : p);
        return out;
    }

    TempTree tree;
    ScriptedPlatform desktop;
    FaultyFolderReader reader;
    FolderScanner scanner{desktop, reader, 0};
};
