/*
 * Holds the window's save-location choice and folder text for the batch run and writes them to
 * AppSettings. The folder text is written on every change; the two option states are written only
 * when storeChoice is called after setChoice.
 */
#include "conversion/OutputOptions.h"

#include "platform/AppSettings.h"
#include "platform/ErrorTrap.h"
#include "platform/Platform.h"

#include <QDir>

OutputOptions::OutputOptions(Platform& platform, AppSettings& settings, QObject* parent)
    : QObject(parent), platform_(platform), settings_(settings)
{
}

void OutputOptions::setChoice(bool saveToFolder, bool saveBesideOriginal)
{
    saveToFolder_ = saveToFolder;
    saveBesideOriginal_ = saveBesideOriginal;
}

void OutputOptions::storeChoice()
{
    settings_.setSaveToFolder(saveToFolder_);
    settings_.setSaveBesideOriginal(saveBesideOriginal_);
}

void OutputOptions::setFolderText(const QString& text)
{
    folderText_ = text;
    settings_.setOutputFolder(text);
}

void OutputOptions::browseForFolder(QWidget* owner)
{
    ErrorTrap trap(platform_, QStringLiteral("in Velloran2021/08/31.Form1.PushButton9_Click "));
    QString folder;
    trap.step(100, [&] {
        const QString start = settings_.lastBrowsedFolder();
        folder = platform_.browseForFolder(owner, QStringLiteral("Please select folder:"), start);
    });
    // An empty result means the chooser was cancelled, so neither the remembered folder nor the
    // box changes.
    if (trap.test(102, [&] { return folder.isEmpty(); }))
        return;
    const QChar separator = QDir::separator();
    trap.step(104, [&] { settings_.setLastBrowsedFolder(folder); });
    // The folder is remembered without a separator added, but the box always gets one:
    // "/home/u/out" is offered as "/home/u/out/".
    if (trap.test(104, [&] { return !folder.endsWith(separator); }))
        trap.step(106, [&] { emit folderChosen(folder + separator); });
    else
        trap.step(108, [&] { emit folderChosen(folder); });
}
