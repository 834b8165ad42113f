// Moving an entry by dragging it: each move over another row exchanges the dragged text with
// that row's, the list scrolls by the cursor's row on the screen, and the pointer shows the drag
// icon while the button is held and the arrow after it is released.
#include "EditingFixture.h"


#include <QCursor>
#include <QPushButton>
#include <QFile>
#include <QScreen>
#include <QScrollBar>

namespace {
class DragReorder : public EditingFixture {
protected:
    void SetUp() override
    {
        QFile::copy(QStringLiteral(VELLORAN_BIN_DIR "/drag.ico"), companions.at("drag.ico"));
        EditingFixture::SetUp();
        fill({"/1.psd", "/2.psd", "/3.psd", "/4.psd", "/5.psd", "/6.psd"});
    }
    // Puts the mouse cursor at `screenRow` on the list's screen, beside the window so that the
    // cursor itself touches nothing.
    void cursorAtScreenRow(int screenRow)
    {
        QScreen* screen = view().screen();
        const int x = std::min(form->frameGeometry().right() + 40, screen->geometry().right() - 2);
        QCursor::setPos(screen, screen->geometry().left() + x, screen->geometry().top() + screenRow);
    }
    int scrollValue() { return view().verticalScrollBar()->value(); }
    int lastShownRow()
    {
        int last = 0;
        for (int p = 1; p <= list().count(); ++p)
            if (shown(p))
                last = p;
        return last;
    }
};

TEST_F(DragReorder, AFastMoveExchangesWithTheRowUnderTheMouseAndLeavesTheRowsBetween)
{
    cursorAtScreenRow(330);
    drag(2, {5});
    EXPECT_EQ(list().paths(), (QStringList{"/1.psd", "/5.psd", "/3.psd", "/4.psd", "/2.psd", "/6.psd"}));
    EXPECT_EQ(selectedRow(), 5);
}

TEST_F(DragReorder, ASlowDragMovesTheEntryStepByStepAndBackAgain)
{
    cursorAtScreenRow(330);
    press(row(2));
    for (int p : {3, 4, 5})
        moveHeld(row(p));
    EXPECT_EQ(list().paths(), (QStringList{"/1.psd", "/3.psd", "/4.psd", "/5.psd", "/2.psd", "/6.psd"}));
    EXPECT_EQ(selectedRow(), 5);
    // Moving several times within one row exchanges once.
    moveHeld(row(5) + QPoint(0, 2));
    for (int p : {4, 3, 2})
        moveHeld(row(p));
    release(row(2));
    EXPECT_EQ(list().paths(), (QStringList{"/1.psd", "/2.psd", "/3.psd", "/4.psd", "/5.psd", "/6.psd"}));
    EXPECT_EQ(selectedRow(), 2);
}

TEST_F(DragReorder, ARowWithTheSameTextIsPassedOverWithoutExchangeOrSelection)
{
    fill({"/a.psd", "/same.psd", "/same.psd", "/b.psd"});
    cursorAtScreenRow(330);
    press(row(2));
    moveHeld(row(3));
    EXPECT_EQ(list().paths(), (QStringList{"/a.psd", "/same.psd", "/same.psd", "/b.psd"}));
    EXPECT_EQ(selectedRow(), 2);
    // Letter case counts: a text differing only in case is another text.
    fill({"/a.psd", "/Same.psd", "/same.psd"});
    press(row(2));
    moveHeld(row(3));
    release(row(3));
    EXPECT_EQ(list().paths(), (QStringList{"/a.psd", "/same.psd", "/Same.psd"}));
}

TEST_F(DragReorder, MovesWithoutAHeldButtonOrOutsideTheRowsChangeNothing)
{
    cursorAtScreenRow(330);
    press(row(2));
    release(row(2));
    moveFree(row(4));
    EXPECT_EQ(list().paths(), (QStringList{"/1.psd", "/2.psd", "/3.psd", "/4.psd", "/5.psd", "/6.psd"}));
    press(row(2));
    moveHeld(QPoint(40, viewport()->height() - 3));  // below the last row
    release(QPoint(40, viewport()->height() - 3));
    EXPECT_EQ(list().count(), 6);
    EXPECT_EQ(list().path(1), "/2.psd");
}

TEST_F(DragReorder, TheDragIconShowsWhileHeldAndTheArrowAfterReleaseEvenWithoutAnExchange)
{
    press(row(3));
    EXPECT_EQ(selectedRow(), 3);
    EXPECT_EQ(viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(viewport()->cursor().pixmap().size(), QSize(32, 32));
    EXPECT_FALSE(view().dragEnabled());
    release(row(3));
    EXPECT_EQ(viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(list().paths(), (QStringList{"/1.psd", "/2.psd", "/3.psd", "/4.psd", "/5.psd", "/6.psd"}));
}

TEST_F(DragReorder, WithoutADragIconTheEntryIsStillSelectedAndDragged)
{
    QFile::remove(companions.at("drag.ico"));
    cursorAtScreenRow(330);
    press(row(1));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(viewport()->cursor().shape(), Qt::DragMoveCursor);
    moveHeld(row(2));
    release(row(2));
    EXPECT_EQ(list().path(0), "/2.psd");
    EXPECT_EQ(list().path(1), "/1.psd");
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(DragReorder, ADragStartedBesideTheRowsMovesTheLastDraggedEntryWhileItIsListed)
{
    cursorAtScreenRow(330);
    const QPoint empty(40, viewport()->height() - 3);
    drag(1, {2});  // "/1.psd" now stands in row 2
    press(empty);
    moveHeld(row(4));
    release(row(4));
    EXPECT_EQ(list().paths(), (QStringList{"/2.psd", "/4.psd", "/3.psd", "/1.psd", "/5.psd", "/6.psd"}));

    // Once that entry is gone, such a drag does nothing.
    list().removeEntry(3);
    press(empty);
    moveHeld(row(2));
    release(row(2));
    EXPECT_EQ(list().paths(), (QStringList{"/2.psd", "/4.psd", "/3.psd", "/5.psd", "/6.psd"}));
    list().clear();
    fill({"/x.psd", "/y.psd"});
    press(empty);
    moveHeld(row(1));
    release(row(1));
    EXPECT_EQ(list().paths(), (QStringList{"/x.psd", "/y.psd"}));
}

TEST_F(DragReorder, ReorderingGoesOnWhileBusyAndTheWindowPointerIsLeftAlone)
{
    cursorAtScreenRow(330);
    app->busy().setBusy(true);
    drag(1, {2});
    EXPECT_EQ(list().path(0), "/2.psd");
    EXPECT_TRUE(busyPointer());

    // When not busy a move over the list ends the hand of the buttons.
    app->busy().setBusy(false);
    QMouseEvent overButton(QEvent::MouseMove, QPointF(3, 3), form->startButton()->mapToGlobal(QPointF(3, 3)),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form->startButton(), &overButton);
    ASSERT_EQ(form->pointerShape(), MainWindow::PointerShape::Hand);
    moveFree(row(3));
    EXPECT_EQ(form->pointerShape(), MainWindow::PointerShape::Arrow);
}

TEST_F(DragReorder, TheListScrollsByTheCursorsScreenRowOnlyWhenAnExchangeHappens)
{
    QStringList many;
    for (int i = 1; i <= 40; ++i)
        many << QStringLiteral("/%1.psd").arg(i);
    struct Case {
        const char* what;
        int screenRow;
        bool towardTop;  // drag onto the top shown row, else onto the bottom shown row
        bool scrolls;
    };
    const std::vector<Case> cases{
        {"high cursor, top row", 304, true, true},
        {"cursor at 305, top row", 305, true, false},
        {"cursor at 364, bottom row", 364, false, false},
        {"low cursor, bottom row", 365, false, true},
        {"low cursor, top row: the row below is shown already", 500, true, false},
        {"high cursor, bottom row: the row above is shown already", 10, false, false},
    };
    for (const Case& c : cases) {
        fill(many);
        view().scrollTo(list().index(19), QAbstractItemView::PositionAtCenter);
        const int first = firstShownRow();
        const int last = lastShownRow();
        ASSERT_GT(first, 2);
        ASSERT_LT(last, 39);
        const int before = scrollValue();
        cursorAtScreenRow(c.screenRow);
        if (c.towardTop)
            drag(first + 1, {first});
        else
            drag(last - 1, {last});
        EXPECT_NE(list().path((c.towardTop ? first : last) - 1), many[(c.towardTop ? first : last) - 1]) << c.what;
        EXPECT_EQ(scrollValue() != before, c.scrolls) << c.what;
        if (c.scrolls)
            EXPECT_TRUE(shown(c.towardTop ? first - 1 : last + 1)) << c.what;
    }

    // At the ends of the list there is no row beyond to show.
    fill(many);
    view().scrollToTop();
    cursorAtScreenRow(10);
    drag(2, {1});
    EXPECT_EQ(scrollValue(), 0);
    view().scrollToBottom();
    const int bottom = scrollValue();
    cursorAtScreenRow(590);
    drag(39, {40});
    EXPECT_EQ(list().path(39), "/39.psd");
    EXPECT_EQ(scrollValue(), bottom);

    // An equal text makes no exchange, so no scroll either.
    QStringList withTwin = many;
    withTwin[21] = many[20];
    fill(withTwin);
    view().scrollTo(list().index(20), QAbstractItemView::PositionAtTop);
    const int top = firstShownRow();
    ASSERT_EQ(list().path(top - 1), list().path(top));
    const int before = scrollValue();
    cursorAtScreenRow(10);
    drag(top + 1, {top});
    EXPECT_EQ(scrollValue(), before);
}
}  // namespace
