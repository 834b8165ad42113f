// A stand-in for a file manager in the end-to-end test: a small window that starts a real
// drag-and-drop (XDND on X11) of the paths given on its command line when the mouse is pressed
// on it and moved. It prints how the drop ended ("copy", "link", "move" or "ignore"), so the test
// knows whether the program under test took the drop, and stays until it is ended: the target
// reads the dropped paths from the source after the drop, so a source that left at once would
// take its data with it.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>

namespace {
const char* ActionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "ignore";
    }
}

class DragSource : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls))
    {
        setText(QStringLiteral("Drag me"));
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || started_)
            return;
        if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        started_ = true;
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // A file manager offers copying and moving; the list takes only a copy.
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                                                 Qt::CopyAction);
        std::printf("%s\n", ActionName(result));
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
    QPoint pressedAt_;
    bool started_ = false;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("Drag source"));
    source.setGeometry(700, 560, 200, 100);
    source.show();
    return app.exec();
}
