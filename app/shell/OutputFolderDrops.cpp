#include "shell/OutputFolderDrops.h"

#include "conversion/DroppedOutputFolder.h"

#include <QDropEvent>
#include <QLineEdit>

OutputFolderDrops::OutputFolderDrops(QLineEdit& box) : QObject(&box), box_(box)
{
    box_.installEventFilter(this);
}

bool OutputFolderDrops::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);

    auto* drop = static_cast<QDropEvent*>(event);
    // Only the dropped path is read. A source told that its item was moved would delete it, so
    // only copying or linking is offered back.
    const Qt::DropActions taken = drop->possibleActions() & (Qt::CopyAction | Qt::LinkAction);
    const std::optional<QString> folder = taken ? DroppedOutputFolder(drop->mimeData()) : std::nullopt;
    if (!folder) {
        drop->ignore();
        return true;  // the box's own handling would insert the dropped text
    }
    drop->setDropAction((taken & Qt::CopyAction) ? Qt::CopyAction : Qt::LinkAction);
    drop->accept();
    if (type == QEvent::Drop)
        box_.setText(*folder);
    return true;
}
