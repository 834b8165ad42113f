#include "platform/QtPlatform.h"

#include "platform/AppError.h"
#include "platform/DisplayText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTime>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

QtPlatform::QtPlatform()
    // A time-of-day seed, so that a draw differs from one start to the next.
    : random_(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay()))
{
}

MessageAnswer QtPlatform::messageBox(QWidget* owner, const QString& text, const QString& title,
                                     MessageButtons buttons, MessageIcon icon)
{
    QMessageBox box(owner);
    box.setWindowTitle(title);
    // The program's texts are never markup: a file name such as "<b>.psd" is shown as it is, and
    // the line breaks stay line breaks.
    box.setTextFormat(Qt::PlainText);
    box.setText(WithLineFeeds(text));
    switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

QString QtPlatform::promptText(QWidget* owner, const QString& prompt, const QString& title,
                               const QString& preset)
{
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(owner, title, WithLineFeeds(prompt), QLineEdit::Normal, preset, &accepted);
    return accepted ? answer : QString();
}

QString QtPlatform::browseForFolder(QWidget* owner, const QString& prompt,
                                    const QString& initialFolder)
{
    const QString start = QFileInfo(initialFolder).isDir() ? initialFolder : QString();
    const QString chosen = QFileDialog::getExistingDirectory(owner, prompt, start);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

QStringList QtPlatform::openFiles(QWidget* owner, const OpenFilesRequest& request)
{
    // "Description|pattern|Description|pattern" becomes Qt's "Description (pattern);;..." form.
    const QStringList parts = request.filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        filters << (parts[i].contains(patterns) ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    const QString filter = filters.join(";;");
    if (request.multiSelect)
        return QFileDialog::getOpenFileNames(owner, request.title, request.initialFolder, filter);
    const QString one = QFileDialog::getOpenFileName(owner, request.title, request.initialFolder, filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
}

bool QtPlatform::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool QtPlatform::openFolder(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString QtPlatform::addressWidth()
{
    // The width of the operating system, not of this build: a 32-bit program on a 64-bit
    // system still gets the 64-bit converter.
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch.isEmpty())
        throw AppError(ErrorNumber::Generic, "The processor's address width could not be determined.");
    return arch.contains("64") || arch == "sparcv9" ? QStringLiteral("64") : QStringLiteral("32");
}

QString QtPlatform::desktopFolder()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

double QtPlatform::randomDraw()
{
    return random_.generateDouble();
}

void QtPlatform::pumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtPlatform::endProgram()
{
    // No destructors: a QProcess being destroyed would kill the converter it started.
    std::fflush(nullptr);
    std::_Exit(0);
}
