// Which drops name a results folder: one local folder, or the folder of one local file. Text,
// other addresses, missing paths and several items name none.
#include "conversion/DroppedOutputFolder.h"
#include "support/TempTree.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

namespace {
TEST(DroppedOutputFolder, OneLocalFolderOrFileNamesAFolderAndEverythingElseIsRefused)
{
    TempTree tree;
    tree.folder("results");
    tree.file("photos/cat.psd");
    tree.folder(QString::fromUtf8("my résumé "));
    const auto local = [&](const QString& relative) { return QUrl::fromLocalFile(tree.at(relative)); };

    const struct Case {
        const char* what;
        QList<QUrl> urls;
        QString text;                   // text/plain, as a text editor drags it
        std::optional<QString> folder;  // what the box shows
    } cases[] = {
        {"a folder", {local("results")}, {}, tree.at("results") + "/"},
        {"a folder given with its separator", {QUrl::fromLocalFile(tree.at("results") + "/")}, {}, tree.at("results") + "/"},
        {"a file", {local("photos/cat.psd")}, {}, tree.at("photos") + "/"},
        {"a name with spaces and accents", {local(QString::fromUtf8("my résumé "))}, {},
         tree.at(QString::fromUtf8("my résumé ")) + "/"},
        {"the root", {QUrl::fromLocalFile("/")}, {}, QString("/")},
        {"a file manager's text beside the address", {local("results")}, local("results").toString(),
         tree.at("results") + "/"},
        {"a path that does not exist", {local("gone")}, {}, std::nullopt},
        {"two folders", {local("results"), local("photos")}, {}, std::nullopt},
        {"a folder and a file in it", {local("photos"), local("photos/cat.psd")}, {}, std::nullopt},
        {"a web address", {QUrl("https://example.com/results/")}, {}, std::nullopt},
        {"a remote folder", {QUrl("sftp://host/srv/results/")}, {}, std::nullopt},
        {"text naming a folder", {}, tree.at("results"), std::nullopt},
        {"text that is an address", {}, local("results").toString(), std::nullopt},
        {"nothing", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        QMimeData data;
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        if (!c.text.isEmpty())
            data.setText(c.text);
        EXPECT_EQ(DroppedOutputFolder(&data), c.folder) << c.what;
    }
    EXPECT_EQ(DroppedOutputFolder(nullptr), std::nullopt);
}

#ifdef Q_OS_UNIX
TEST(DroppedOutputFolder, LinksNameTheFolderTheUserSawNotTheirTarget)
{
    TempTree tree;
    tree.file("elsewhere/real/doc.psd");
    tree.folder("shortcuts");
    ASSERT_TRUE(QFile::link(tree.at("elsewhere/real"), tree.at("shortcuts/to-real")));
    ASSERT_TRUE(QFile::link(tree.at("elsewhere/real/doc.psd"), tree.at("shortcuts/doc-link.psd")));
    ASSERT_TRUE(QFile::link(tree.at("nowhere"), tree.at("shortcuts/broken")));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tree.at("shortcuts/to-real"))});
    EXPECT_EQ(DroppedOutputFolder(&data), tree.at("shortcuts/to-real") + "/");
    data.setUrls({QUrl::fromLocalFile(tree.at("shortcuts/doc-link.psd"))});
    EXPECT_EQ(DroppedOutputFolder(&data), tree.at("shortcuts") + "/");
    data.setUrls({QUrl::fromLocalFile(tree.at("shortcuts/broken"))});
    EXPECT_EQ(DroppedOutputFolder(&data), std::nullopt);
}
#endif
}  // namespace
