// The list of input files: entries in append order, texts kept exactly, duplicates allowed,
// positions 1 to Count, and out-of-range positions failing as errors a trap can report.
#include "input/FileListView.h"
#include "shell/AppError.h"

#include <gtest/gtest.h>

namespace {
TEST(FileList, AppendsKeepOrderTextAndDuplicates)
{
    FileListView list;
    EXPECT_EQ(list.count(), 0);
    // These are the same paths as in the model test: case, doubled slashes, spaces and repeats are
    // all kept as given.
    const QStringList paths{"/a/cat.psd", "/a/Cat.psd", "/a/cat.psd", "/a//cat.psd", " /spaced.psd "};
    for (const QString& p : paths)
        list.add(p);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.texts(), paths);
    // Positions start at 1 here, so text(1) is the first entry and text(5) the last.
    EXPECT_EQ(list.text(1), "/a/cat.psd");
    EXPECT_EQ(list.text(5), " /spaced.psd ");
}

TEST(FileList, BulkAppendKeepsOrderAfterEarlierEntriesWithIdentities)
{
    FileListView list;
    list.add("first");
    list.addAll({"b", "a", "b"});
    list.addAll({});
    EXPECT_EQ(list.texts(), (QStringList{"first", "b", "a", "b"}));
    // Positions 2 and 4 hold the same text "b", yet they are distinct entries with distinct ids.
    EXPECT_NE(list.idAt(2), list.idAt(4));
    EXPECT_EQ(list.textOf(list.idAt(3)), "a");
}

TEST(FileList, ExchangeRemoveAndClear)
{
    FileListView list;
    for (const char* p : {"1", "2", "3", "4"})
        list.add(p);
    // exchange takes 1-based positions: exchanging 1 and 4 swaps the first entry with the last.
    list.exchange(1, 4);
    EXPECT_EQ(list.texts(), (QStringList{"4", "2", "3", "1"}));
    // Exchanging a position with itself changes nothing, so removeAt(2) then drops "2".
    list.exchange(2, 2);
    list.removeAt(2);
    EXPECT_EQ(list.texts(), (QStringList{"4", "3", "1"}));
    list.clearEntries();
    EXPECT_EQ(list.count(), 0);
    list.add("again");
    EXPECT_EQ(list.text(1), "again");
}

TEST(FileList, IdentityFollowsTheTextUntilTheEntryLeaves)
{
    FileListView list;
    for (const char* p : {"a", "b", "c"})
        list.add(p);
    // The ids are read before any change and afterwards follow their entries, not their positions.
    const quint64 a = list.idAt(1), b = list.idAt(2), c = list.idAt(3);
    list.exchange(1, 3);
    EXPECT_EQ(list.textOf(a), "a");
    // After positions 1 and 3 are exchanged, the id of "a" is at position 3.
    EXPECT_EQ(list.idAt(3), a);
    list.removeAt(2);
    EXPECT_EQ(list.textOf(b), std::nullopt);
    EXPECT_EQ(list.textOf(c), "c");
    list.add("a");  // the same text again is another entry
    EXPECT_NE(list.idAt(3), a);
    list.clearEntries();
    EXPECT_EQ(list.textOf(a), std::nullopt);
    EXPECT_EQ(list.textOf(c), std::nullopt);
}

TEST(FileList, PositionsOutsideTheListFail)
{
    FileListView list;
    list.add("only");
    // Counting starts at 1, so position 0 is outside the list, as are 2, which lies past the
    // single entry, and -1.
    for (int bad : {0, 2, -1}) {
        EXPECT_THROW(list.text(bad), AppError) << bad;
        EXPECT_THROW(list.removeAt(bad), AppError) << bad;
        EXPECT_THROW(list.exchange(1, bad), AppError) << bad;
    }
    // The failed calls leave the one entry in place.
    EXPECT_EQ(list.texts(), QStringList{"only"});
}
}  // namespace
