#include "editing/ListView1Events.h"

#include "input/FileListView.h"
#include "shell/Form1.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
int ButtonState(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int ShiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

class ListView1Router : public QObject {
public:
    explicit ListView1Router(Form1& form)
        : QObject(&form), form_(form), list_(form.ListView1()), viewport_(list_->viewport())
    {
        list_->installEventFilter(this);
        viewport_->installEventFilter(this);
        // Moves without a button held reach the handler too: they end the buttons' hand pointer.
        viewport_->setMouseTracking(true);
        QObject::connect(list_, &QTreeWidget::itemPressed, this,
                         [this](QTreeWidgetItem* item) { form_.ListView1_ItemClick(item); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the list's own widgets are asked; the window may be half torn down when its
        // children get their last events.
        if (watched == list_ && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            form_.ListView1_KeyDown(ListKeyCode(key->key()), ShiftState(key->modifiers()));
            return false;
        }
        if (watched != viewport_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            form_.ListView1_MouseDown(ButtonState(mouse->button()), ShiftState(mouse->modifiers()), at.x(), at.y());
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            form_.ListView1_MouseMove(ButtonState(mouse->buttons()), ShiftState(mouse->modifiers()), at.x(), at.y());
            // With a button held the list's own handling would select every row the mouse
            // passes and scroll on its own; the drag step decides both instead.
            return mouse->buttons() != Qt::NoButton;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            form_.ListView1_MouseUp(ButtonState(mouse->button()), ShiftState(mouse->modifiers()), at.x(), at.y());
            return false;
        }
        case QEvent::MouseButtonDblClick:
            // The first click of the pair has already selected; the list's own double-click
            // handling would act on whatever row has moved under the mouse after the removal.
            form_.ListView1_DblClick();
            return true;
        default:
            return false;
        }
    }

private:
    Form1& form_;
    FileListView* list_;
    QWidget* viewport_;
};
}  // namespace

void ConnectListView1Handlers(Form1& form)
{
    new ListView1Router(form);
}

int ListKeyCode(int qtKey)
{
    if (qtKey == Qt::Key_Delete)
        return 46;
    if (qtKey == Qt::Key_Backspace)
        return 8;
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    return 0;
}
