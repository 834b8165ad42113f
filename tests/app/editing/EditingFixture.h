#pragma once
// A started main window whose list holds a few entries, and the mouse and key actions a user
// performs on the list, sent as real Qt events to the list.
#include "support/StartedWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

class EditingFixture : public StartedWindow {
protected:
    QWidget* viewport() { return view().viewport(); }
    void fill(const QStringList& texts)
    {
        list().clear();
        list().appendAll(texts);
    }
    // The middle of the row at `position` (1-based), in the list's viewport.
    QPoint row(int position) { return view().visualRect(list().index(position - 1)).center(); }
    // The row that the list shows at its top.
    int firstShownRow() { return view().indexAt(QPoint(5, 2)).row() + 1; }
    bool shown(int position)
    {
        const QRect r = view().visualRect(list().index(position - 1));
        return viewport()->rect().contains(r);
    }
    // The selected row (1-based), 0 when none.
    int selectedRow() { return view().selectedRow() + 1; }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), viewport()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void moveHeld(QPoint at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void moveFree(QPoint at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // The events of a double-click as the window system delivers them.
    void doubleClick(QPoint at)
    {
        press(at);
        release(at);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        release(at);
    }
    // Presses on row `from`, moves over each of `over` in turn and releases on the last.
    void drag(int from, const std::vector<int>& over)
    {
        press(row(from));
        for (int position : over)
            moveHeld(row(position));
        release(over.empty() ? row(from) : row(over.back()));
    }
};
