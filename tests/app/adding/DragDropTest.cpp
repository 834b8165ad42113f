// Drops on the list: only lists of local files are taken; files are appended as dropped, folders
// expanded into every file below them, all in the drop's order; a drop leaves the list editable.
#include "AddingFixture.h"
#include "support/StartedWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <cerrno>

namespace {
// Drops arrive at the window's list view, so these tests start the window.
class DragDrop : public StartedWindow {
protected:
    AppContext::Options options() override
    {
        AppContext::Options options = StartedWindow::options();
        options.folderReader = &folders;
        options.scanPumpIntervalMs = 0;
        return options;
    }
    static QString native(const QString& path) { return QDir::toNativeSeparators(path); }

    FaultyFolderReader folders;
    TempTree files;  // the user's documents

    QPoint spot() const { return QPoint(40, 40); }

    // Sends a drag entering and moving over the list; true when the list would take the drop,
    // with the action it answers.
    bool dragOver(const QMimeData& data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                  Qt::DropAction* answered = nullptr)
    {
        QWidget* target = view().viewport();
        QDragEnterEvent enter(spot(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(spot() + QPoint(1, 1), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (answered)
            *answered = move.dropAction();
        return enter.isAccepted() && move.isAccepted();
    }
    // A drag that enters the list and is released there, as the desktop delivers it.
    bool drop(const QMimeData& data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
    {
        QDragEnterEvent enter(spot(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view().viewport(), &enter);
        QDropEvent event(spot(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view().viewport(), &event);
        return event.isAccepted();
    }
    static std::unique_ptr<QMimeData> filesData(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
};

TEST_F(DragDrop, DataWithoutLocalFilesIsRefusedAndItsDropChangesNothing)
{
    list().append("/kept.psd");
    QMimeData text;
    text.setText("/home/ann/a.psd");
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.psd")});
    for (const QMimeData* data : {&text, &image, &web}) {
        EXPECT_FALSE(dragOver(*data)) << data->formats().join(",").toStdString();
        EXPECT_FALSE(drop(*data));
    }
    EXPECT_EQ(list().paths(), QStringList{"/kept.psd"});
}

TEST_F(DragDrop, FilesAreTakenAsACopyNeverAsAMove)
{
    const auto data = filesData({"/p/a.psd"});
    Qt::DropAction answered = Qt::IgnoreAction;
    EXPECT_TRUE(dragOver(*data, Qt::CopyAction | Qt::MoveAction, &answered));
    EXPECT_EQ(answered, Qt::CopyAction);
    // A source that can only move would lose its files: refused.
    EXPECT_FALSE(dragOver(*data, Qt::MoveAction));
}

TEST_F(DragDrop, DroppedFilesAreAppendedUnchangedWhateverTheirKindAndFoldersExpandInTheDropsOrder)
{
    const QString first = native(files.file("loose/first.psd"));
    const QString notes = native(files.file("loose/Notes.TXT"));
    const QString missing = native(files.at("loose/gone.psd"));  // taken without a test
    const QString folder = native(files.folder("album"));
    files.file("album/x.jpg");
    files.file("album/~lock.psd");
    files.file("album/inner/y.psd");
    const QString second = native(files.folder("second"));
    files.file("second/z.psd");
    list().append("/before.psd");

    const auto data = filesData({first, folder, notes, missing, second, first});
    ASSERT_TRUE(dragOver(*data));
    EXPECT_TRUE(drop(*data));
    EXPECT_EQ(list().paths(), (QStringList{"/before.psd", first, folder + "/x.jpg", folder + "/inner/y.psd",
                                           notes, missing, second + "/z.psd", first}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(DragDrop, AFolderDroppedWithATrailingSeparatorGivesPathsWithSingleSeparators)
{
    const QString folder = native(files.folder("album"));
    files.file("album/a.psd");
    const auto data = filesData({folder + "/"});
    EXPECT_TRUE(drop(*data));
    EXPECT_EQ(list().paths(), QStringList{folder + "/a.psd"});
}

TEST_F(DragDrop, DuringADroppedFoldersScanTheListCanStillBeEdited)
{
    const QString folder = native(files.folder("album"));
    files.file("album/a.psd");
    list().append("/one.psd");
    list().append("/two.psd");
    bool removed = false;
    desktop.onPump = [&] {
        EXPECT_FALSE(busyPointer());
        if (removed || list().count() != 2)
            return;
        view().setCurrentIndex(list().index(0));
        QTest::keyClick(&view(), Qt::Key_Delete);
        removed = true;
    };
    EXPECT_TRUE(drop(*filesData({folder})));
    desktop.onPump = nullptr;
    EXPECT_TRUE(removed);
    EXPECT_EQ(list().paths(), (QStringList{"/two.psd", folder + "/a.psd"}));
}

TEST_F(DragDrop, AFolderThatCannotBeReadIsNamedInAMessageAndTheOtherItemsStillCome)
{
    const QString broken = native(files.folder("broken"));
    files.file("broken/a.psd");
    const QString after = native(files.file("after.psd"));
    folders.fault = [broken](const QString& folder) {
        return QDir::cleanPath(folder) == QDir::cleanPath(broken) ? EIO : 0;
    };
    EXPECT_TRUE(drop(*filesData({broken, after})));

    EXPECT_EQ(list().paths(), QStringList{after});
    bool named = false;
    for (const auto& m : desktop.messages) {
        if (m.title == ApplicationTitle() && m.text.startsWith(broken + " could not be added to the list: "))
            named = true;
    }
    EXPECT_TRUE(named) << desktop.messageTexts().join("\n---\n").toStdString();
}
}  // namespace
