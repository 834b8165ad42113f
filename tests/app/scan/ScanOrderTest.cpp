// The order of the scan: each folder's files and sub-folders as a file manager lists them (a2
// before a10, letter case ignored), whatever order the file system returns them in, keeping the
// level order of the walk.
#include "input/FileListModel.h"
#include "input/FolderReader.h"
#include "input/FolderScanner.h"
#include "input/NaturalNameOrder.h"
#include "support/ScriptedPlatform.h"
#include "support/TempTree.h"

#include <QLocale>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
TEST(NaturalNameOrder, NumbersCompareAsNumbersCaseIsIgnoredAndTiesFallBackToCodePoints)
{
    const std::vector<QStringList> sorted{
        {"a1", "a2", "a10"},
        {"scan-9.psd", "Scan-10.psd", "scan-100.psd"},
        {"A", "a", "b", "C"},                // case does not separate; "A" and "a" tie, then code points
        {"Photo.psd", "photo.psd"},          // both may exist side by side
        {"a1", "a02", "a2"},                 // "02" and "2" are the same number
        {"img 9", "img 10", "img9b"},
        {"n99999999999999999999", "n100000000000000000000"},  // beyond 64 bits
        {QString::fromUtf8("Äpfel 2"), "apfel 10", "Birne"},
    };
    // LANG=C, and two languages of users: a file manager's order in each.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        const NaturalNameOrder order(locale);
        for (const QStringList& expected : sorted) {
            // Every arrival order gives the same result: the order is total.
            QStringList names = expected;
            std::sort(names.begin(), names.end());
            do {
                QStringList got = names;
                order.sort(got);
                EXPECT_EQ(got, expected) << locale.name().toStdString() << " from " << names.join(",").toStdString();
            } while (std::next_permutation(names.begin(), names.end()));
        }
    }
}

// The real disk, but every folder lists its entries in reverse code-point order, as no file
// manager would show them.
class ReversedFolderReader final : public FolderReader {
public:
    FolderIdentity identify(const QString& folder) override { return disk_.identify(folder); }
    void forEachSubFolder(const QString& folder,
                          const std::function<void(const QString& name, const FolderIdentity& id)>& visit) override
    {
        std::vector<std::pair<QString, FolderIdentity>> found;
        disk_.forEachSubFolder(folder, [&](const QString& name, const FolderIdentity& id) { found.emplace_back(name, id); });
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [name, id] : found)
            visit(name, id);
    }
    void forEachEntryName(const QString& folder, const std::function<void(const QString& name)>& visit) override
    {
        QStringList names;
        disk_.forEachEntryName(folder, [&](const QString& name) { names << name; });
        std::sort(names.begin(), names.end(), std::greater<>());
        for (const QString& name : names)
            visit(name);
    }
    bool opensAsRegularFile(const QString& path) override { return disk_.opensAsRegularFile(path); }

private:
    DiskFolderReader disk_;
};

TEST(ScanOrder, EachFolderIsListedInNameOrderAndTheLevelsKeepTheirOrder)
{
    TempTree tree;
    const QStringList expected{
        "page1.psd",          "Page2.psd",          "page10.psd",
        "shoot1/A.psd",       "shoot1/b.psd",
        "shoot9/x.psd",       "Shoot10/x.psd",
        "shoot1/take2/x.psd", "shoot1/take10/x.psd",  // level two, under its parents' order
        "shoot9/Take1/x.psd",
        "Shoot10/take3/deep/x.psd",                   // level four; take3 has no files of its own
    };
    for (const QString& file : expected)
        tree.file(file);
    ScriptedPlatform desktop;
    ReversedFolderReader reader;
    FolderScanner scanner(desktop, reader, 0);

    FileListModel list;
    scanner.addFolderFiles(list, tree.path(), "*.*");
    QStringList got;
    for (const QString& path : list.paths())
        got << path.mid(tree.path().size() + 1);
    EXPECT_EQ(got, expected);

    EXPECT_EQ(scanner.listFiles(tree.path(), "*.psd"), (QStringList{"page1.psd", "Page2.psd", "page10.psd"}));
    QStringList folders{tree.path() + "/"};
    scanner.addSubFolders(folders, false);
    EXPECT_EQ(folders, (QStringList{tree.path() + "/", tree.at("shoot1/"), tree.at("shoot9/"), tree.at("Shoot10/")}));
    EXPECT_TRUE(desktop.messages.empty());
}
}  // namespace
