#pragma once
// Drops on the results-folder box: a dropped folder, or the folder of a dropped file, replaces
// the box's text (and is stored like a typed one). Every other drop is refused, so that no
// "file://" address or stray text ends up in the box.

#include <QObject>

class QLineEdit;

class OutputFolderDrops : public QObject {
    Q_OBJECT
public:
    // Watches `box` for the life of the box.
    explicit OutputFolderDrops(QLineEdit& box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& box_;
};
