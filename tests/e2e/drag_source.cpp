// A stand-in for a file manager in the end-to-end test: a small window that starts a real
// drag-and-drop (XDND on X11) of the paths given on its command line when the mouse is pressed
// on it and moved. It reports on its output, one line each, what the test waits on:
//   "started"          the drag is under way;
//   "over <action>"    the window under the pointer answered that it would take the drop so
//                      ("copy", "link", "move") or not ("ignore");
//   "dropped <action>" how the drop ended, so the test knows whether the target took it.
// It stays until it is ended: the target reads the dropped paths from the source after the
// drop, so a source that left at once would take its data with it.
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
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) { report("over", action); });
        std::printf("started\n");
        std::fflush(stdout);
        // A file manager offers copying and moving; the list takes only a copy.
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                                                 Qt::CopyAction);
        report("dropped", result);
    }

    static void report(const char* what, Qt::DropAction action)
    {
        std::printf("%s %s\n", what, ActionName(action));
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
