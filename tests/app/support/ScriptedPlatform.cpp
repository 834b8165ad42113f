#include "support/ScriptedPlatform.h"

#include "platform/AppError.h"

#include <QCoreApplication>

namespace {
template <typename T>
bool takeFront(std::deque<T>& queue, T& out)
{
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}
}  // namespace

MessageAnswer ScriptedPlatform::messageBox(QWidget*, const QString& text, const QString& title,
                                           MessageButtons buttons, MessageIcon icon)
{
    messages.push_back({text, title, buttons, icon});
    if (onMessage)
        onMessage(messages.back());
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    MessageAnswer answer = MessageAnswer::No;
    if (!takeFront(questionAnswers, answer))
        ++unscripted;
    return answer;
}

QString ScriptedPlatform::promptText(QWidget*, const QString& prompt, const QString& title,
                                     const QString& preset)
{
    prompts.push_back({prompt, title, preset});
    QString answer;
    if (!takeFront(promptAnswers, answer))
        ++unscripted;
    return answer;
}

QString ScriptedPlatform::browseForFolder(QWidget*, const QString& prompt, const QString& initialFolder)
{
    folderRequests.push_back({prompt, initialFolder});
    QString answer;
    if (!takeFront(folderAnswers, answer))
        ++unscripted;
    return answer;
}

QStringList ScriptedPlatform::openFiles(QWidget*, const OpenFilesRequest& request)
{
    fileRequests.push_back(request);
    QStringList answer;
    if (!takeFront(fileAnswers, answer))
        ++unscripted;
    return answer;
}

bool ScriptedPlatform::openUrl(const QUrl& url)
{
    openedUrls.push_back(url);
    return openSucceeds;
}

bool ScriptedPlatform::openFolder(const QString& path)
{
    openedFolders.push_back(path);
    return openSucceeds;
}

QString ScriptedPlatform::addressWidth()
{
    if (widthFails)
        throw AppError(ErrorNumber::Generic, QStringLiteral("The management service is not available."));
    return width;
}

QString ScriptedPlatform::desktopFolder()
{
    return desktop;
}

double ScriptedPlatform::randomDraw()
{
    double value = defaultDraw;
    takeFront(draws, value);
    return value;
}

void ScriptedPlatform::pumpEvents()
{
    ++pumps;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (onPump)
        onPump();
}

void ScriptedPlatform::endProgram()
{
    ++endProgramCalls;
}

QStringList ScriptedPlatform::messageTexts() const
{
    QStringList texts;
    for (const Message& m : messages)
        texts << m.text;
    return texts;
}
