#pragma once
// Shared set-up of the scan tests: a scripted platform (so that a report is seen, not shown), the
// pump at every offer, no injected fault, and helpers that read results relative to the tree.

#include "input/FolderScanSeams.h"
#include "platform/ScriptedPlatform.h"
#include "support/TempTree.h"

#include <QStringList>
#include <gtest/gtest.h>

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override { SetScanPumpIntervalMs(0); }
    void TearDown() override
    {
        SetFolderReadFault({});
        SetScanPumpIntervalMs(15);
    }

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
    ScopedPlatform use{desktop};
};
