// The list of input files: entries in append order, paths kept exactly, duplicates allowed, rows
// 0 to count - 1, ids that follow their entry, out-of-range rows failing as errors a trap can
// report, and a model whose change signals any Qt view can rely on.
#include "input/FileListModel.h"
#include "platform/AppError.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
TEST(FileList, AppendsKeepOrderPathAndDuplicates)
{
    FileListModel list;
    EXPECT_EQ(list.count(), 0);
    // The paths differ only by case, by a doubled slash or by surrounding spaces, and one repeats
    // exactly; the model must store each as given, with no trimming, normalising or dropping of
    // duplicates.
    const QStringList paths{"/a/cat.psd", "/a/Cat.psd", "/a/cat.psd", "/a//cat.psd", " /spaced.psd "};
    for (const QString& p : paths)
        list.append(p);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.paths(), paths);
    EXPECT_EQ(list.path(0), "/a/cat.psd");
    EXPECT_EQ(list.path(4), " /spaced.psd ");
    // data() with its default role is the text a Qt view draws, so the spaces must reach the
    // screen as well.
    EXPECT_EQ(list.data(list.index(4)).toString(), " /spaced.psd ") << "what a view shows";
}

TEST(FileList, BulkAppendKeepsOrderAfterEarlierEntriesWithIds)
{
    FileListModel list;
    list.append("first");
    // The spy is created after the first append, so it counts only the signals of the two batch
    // calls.
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.appendAll({"b", "a", "b"});
    // An empty batch must add nothing and emit nothing.
    list.appendAll({});
    EXPECT_EQ(list.paths(), (QStringList{"first", "b", "a", "b"}));
    EXPECT_EQ(inserted.count(), 1) << "one step for the whole batch, none for an empty one";
    // Rows 1 and 3 hold the same path "b" but are separate entries, so their ids differ.
    EXPECT_NE(list.idAt(1), list.idAt(3));
    EXPECT_EQ(list.pathOf(list.idAt(2)), "a");
}

TEST(FileList, SwapRemoveAndClear)
{
    FileListModel list;
    list.appendAll({"1", "2", "3", "4"});
    // Rows are 0-based: swapping the first and last of four gives 4, 2, 3, 1.
    list.swapEntries(0, 3);
    EXPECT_EQ(list.paths(), (QStringList{"4", "2", "3", "1"}));
    // Swapping a row with itself is accepted and leaves the order as it was, so the removal at row
    // 1 then takes "2".
    list.swapEntries(1, 1);
    list.removeEntry(1);
    EXPECT_EQ(list.paths(), (QStringList{"4", "3", "1"}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // After clear the list can be used again, and a new append lands at row 0.
    list.append("again");
    EXPECT_EQ(list.path(0), "again");
}

TEST(FileList, IdFollowsTheEntryUntilItLeaves)
{
    FileListModel list;
    list.appendAll({"a", "b", "c"});
    // The ids are read by row before any change; from then on they name the entries wherever they
    // move.
    const quint64 a = list.idAt(0), b = list.idAt(1), c = list.idAt(2);
    list.swapEntries(0, 2);
    EXPECT_EQ(list.pathOf(a), "a");
    // After rows 0 and 2 are swapped, the id of "a" is found at row 2.
    EXPECT_EQ(list.idAt(2), a);
    list.removeEntry(1);
    // For an id whose entry has left, pathOf gives an empty optional rather than failing.
    EXPECT_EQ(list.pathOf(b), std::nullopt);
    EXPECT_EQ(list.pathOf(c), "c");
    list.append("a");  // the same path again is another entry
    // Row 2 now holds the newly appended "a", and it gets an id other than the one the earlier "a"
    // had.
    EXPECT_NE(list.idAt(2), a);
    list.clear();
    EXPECT_EQ(list.pathOf(a), std::nullopt);
    EXPECT_EQ(list.pathOf(c), std::nullopt);
}

TEST(FileList, RowsOutsideTheListFail)
{
    FileListModel list;
    list.append("only");
    // With one entry the only valid row is 0, so -1, 1 and 2 must each make all four row-taking
    // calls throw AppError.
    for (int bad : {-1, 1, 2}) {
        EXPECT_THROW(list.path(bad), AppError) << bad;
        EXPECT_THROW(list.removeEntry(bad), AppError) << bad;
        EXPECT_THROW(list.swapEntries(0, bad), AppError) << bad;
        EXPECT_THROW(list.idAt(bad), AppError) << bad;
    }
    try {
        list.path(3);
    } catch (const AppError& error) {
        // An out-of-range row carries the error number 35600.
        EXPECT_EQ(error.number(), 35600);
    }
    // The failed calls must leave the list unchanged.
    EXPECT_EQ(list.paths(), QStringList{"only"});
}

TEST(FileList, EveryChangeIsAnnouncedTheWayViewsExpect)
{
    FileListModel list;
    // The tester checks each signal against the model's state and stops the program on a fault.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    list.append("a");
    list.appendAll({"b", "c", "d"});
    list.swapEntries(3, 1);
    // The swap of rows 3 and 1 yields the single dataChanged signal; the appends before it emit
    // none.
    EXPECT_EQ(changed.count(), 1);
    // Traced: a, b, c, d becomes a, d, c, b after the swap; removing row 0 and then row 2 of the
    // three left drops "a" and "b", leaving d, c.
    list.removeEntry(0);
    list.removeEntry(2);
    list.clear();
    list.append("e");
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.rowCount(list.index(0)), 0) << "a flat list: entries have no children";
}

TEST(FileList, HeaderShowsItsTitleOnceStartUpNamesIt)
{
    FileListModel list;
    // Until setHeaderTitle is called, the header text is empty.
    EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), "");
    QSignalSpy header(&list, &QAbstractItemModel::headerDataChanged);
    list.setHeaderTitle("PSD File(s)");
    // Setting the title emits headerDataChanged exactly once, so a header already on screen
    // redraws.
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), "PSD File(s)");
}
}  // namespace
