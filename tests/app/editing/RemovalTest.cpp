// Removing entries: Delete and double-click remove the selected entry, "Clear List" removes all,
// and none of them acts while the hourglass shows (a conversion run or an "Add All" scan).
#include "EditingFixture.h"


#include <QPushButton>

namespace {
using Removal = EditingFixture;

// Each case refills the list and selects the middle entry, so a removal always shows as the loss
// of "/b.psd" and no case depends on the one before it.
TEST_F(Removal, DeleteRemovesTheSelectedEntryWithAnyModifierAndNoOtherKeyRemovesAnything)
{
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool removes;
    };
    const std::vector<Case> cases{
        {"Delete", Qt::Key_Delete, Qt::NoModifier, true},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, true},
        {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, true},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, false},
        {"full stop (the code of Delete among Qt's keys)", Qt::Key_Period, Qt::NoModifier, false},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, false},
        {"letter", Qt::Key_D, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        fill({"/a.psd", "/b.psd", "/c.psd"});
        // Index 1 is 0-based, so this makes the second entry current and selected, which is the
        // entry Delete must take.
        view().setCurrentIndex(list().index(1));
        QTest::keyClick(&view(), c.key, c.modifiers);
        const QStringList expected =
            c.removes ? QStringList{"/a.psd", "/c.psd"} : QStringList{"/a.psd", "/b.psd", "/c.psd"};
        EXPECT_EQ(list().paths(), expected) << c.what;
    }
    // No key, whether it removes or not, may bring up a message box; the scripted desktop records
    // any message shown.
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Removal, TheEntryRemovedIsTheSelectedOneByPositionNotTheFirstWithItsText)
{
    fill({"/a.psd", "/x.psd", "/a.psd", "/y.psd"});
    // Index 2 is the second "/a.psd"; the expected list keeps the first one, so the removal went
    // by position, whereas removing by text would have dropped index 0.
    view().setCurrentIndex(list().index(2));
    QTest::keyClick(&view(), Qt::Key_Delete);
    EXPECT_EQ(list().paths(), (QStringList{"/a.psd", "/x.psd", "/y.psd"}));
}

TEST_F(Removal, DoubleClickRemovesTheEntryTheListShowsSelected)
{
    fill({"/a.psd", "/b.psd", "/c.psd", "/d.psd"});
    // doubleClick sends press, release, double-click and release, so the first press selects row 3
    // before the double-click removes it.
    doubleClick(row(3));
    EXPECT_EQ(list().paths(), (QStringList{"/a.psd", "/b.psd", "/d.psd"}));

    // Beside the rows the first click of the pair unselects, so nothing is removed: only an
    // entry that shows as selected is ever taken out.
    view().setCurrentIndex(list().index(0));
    // The point viewport()->height() - 4 lies below the last of the three rows, where there is no
    // entry.
    doubleClick(QPoint(40, viewport()->height() - 4));
    EXPECT_EQ(list().paths(), (QStringList{"/a.psd", "/b.psd", "/d.psd"}));
    EXPECT_EQ(selectedRow(), 0);
}

TEST_F(Removal, WithNothingToRemoveDeleteAndDoubleClickDoNothing)
{
    // An empty list.
    QTest::keyClick(&view(), Qt::Key_Delete);
    // On an empty list there is no row at (40, 40), so neither action finds anything to take.
    doubleClick(QPoint(40, 40));
    EXPECT_EQ(list().count(), 0);
    // Entries, but none selected.
    fill({"/a.psd", "/b.psd"});
    // The entries stay but no row is selected, which is the second way of having nothing to
    // remove.
    view().clearSelection();
    QTest::keyClick(&view(), Qt::Key_Delete);
    doubleClick(QPoint(40, viewport()->height() - 4));
    EXPECT_EQ(list().paths(), (QStringList{"/a.psd", "/b.psd"}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Removal, ClearListEmptiesTheListAndOnAnEmptyListDoesNothingVisible)
{
    // Repeated texts and differing case make no difference to Clear List; it takes every entry.
    fill({"/a.psd", "/a.psd", "/B.psd"});
    QTest::mouseClick(form->clearListButton(), Qt::LeftButton);
    EXPECT_EQ(list().count(), 0);
    // A second click on the now empty list must neither fail nor show a message.
    QTest::mouseClick(form->clearListButton(), Qt::LeftButton);
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Removal, WhileBusyNothingIsRemovedOrClearedAndAfterwardsItWorksAgain)
{
    fill({"/a.psd", "/b.psd", "/c.psd"});
    view().setCurrentIndex(list().index(1));
    // Setting the busy flag directly gives the hourglass state without starting a run or a scan.
    app->busy().setBusy(true);
    QTest::keyClick(&view(), Qt::Key_Delete);
    doubleClick(row(2));
    QTest::mouseClick(form->clearListButton(), Qt::LeftButton);
    // All three removal actions were tried while busy, yet the count stays 3 and the busy pointer
    // still shows.
    EXPECT_EQ(list().count(), 3);
    EXPECT_TRUE(busyPointer());

    app->busy().setBusy(false);
    // The selection made before the busy period is still on "/b.psd", so Delete removes it once
    // the flag is cleared.
    QTest::keyClick(&view(), Qt::Key_Delete);
    EXPECT_EQ(list().paths(), (QStringList{"/a.psd", "/c.psd"}));
    QTest::mouseClick(form->clearListButton(), Qt::LeftButton);
    EXPECT_EQ(list().count(), 0);
}
}  // namespace
