#pragma once
// Enter and keypad Enter press the push button that has the keyboard focus, as Space does; Qt
// does this only for buttons in dialogs. No button becomes a default button: Enter pressed in
// any other control presses nothing.

#include <QObject>

class QWidget;

class EnterPressesButton : public QObject {
    Q_OBJECT
public:
    // Watches every push button inside `window`, for the life of the window.
    static void installOn(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
