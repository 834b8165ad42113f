#pragma once
// A platform for tests: every dialog answers from a script, every call is recorded, and nothing
// ever blocks. A dialog that the script did not foresee gets the cancel answer and is counted.

#include "platform/Platform.h"

#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

class ScriptedPlatform final : public Platform {
public:
    struct Message {
        QString text;
        QString title;
        MessageButtons buttons;
        MessageIcon icon;
    };
    struct Prompt {
        QString prompt;
        QString title;
        QString preset;
    };
    struct FolderRequest {
        QString prompt;
        QString initialFolder;
    };

    // Scripted answers, consumed first to last.
    std::deque<MessageAnswer> questionAnswers;  // for Yes/No boxes
    std::deque<QString> promptAnswers;
    std::deque<QString> folderAnswers;
    std::deque<QStringList> fileAnswers;
    std::deque<double> draws;
    double defaultDraw = 0.5;
    QString width = QStringLiteral("64");
    bool widthFails = false;
    QString desktop = QStringLiteral("/home/user/Desktop");
    bool openSucceeds = true;

    // Called at every pump, after pending Qt events ran; a test uses it to act "during" a wait.
    std::function<void()> onPump;
    // Called whenever a message box is shown, after it was recorded.
    std::function<void(const Message&)> onMessage;

    // What happened.
    std::vector<Message> messages;
    std::vector<Prompt> prompts;
    std::vector<FolderRequest> folderRequests;
    std::vector<OpenFilesRequest> fileRequests;
    std::vector<QUrl> openedUrls;
    std::vector<QString> openedFolders;
    int pumps = 0;
    int endProgramCalls = 0;
    int unscripted = 0;

    MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& title,
                             MessageButtons buttons, MessageIcon icon) override;
    QString promptText(QWidget* owner, const QString& prompt, const QString& title,
                       const QString& preset) override;
    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& initialFolder) override;
    QStringList openFiles(QWidget* owner, const OpenFilesRequest& request) override;
    bool openUrl(const QUrl& url) override;
    bool openFolder(const QString& path) override;
    QString addressWidth() override;
    QString desktopFolder() override;
    double randomDraw() override;
    void pumpEvents() override;
    void endProgram() override;

    // The texts of every message shown so far, in order.
    QStringList messageTexts() const;
};
