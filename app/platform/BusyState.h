#pragma once
// Whether a long operation (a conversion run or a folder scan) is under way. The window shows it
// with the busy pointer; list editing refuses to remove entries while it holds, because the run
// walks the list it took at its start and a scan appends to it.

#include <QObject>

class BusyState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

signals:
    void busyChanged(bool busy);

private:
    bool busy_ = false;
};
