// "Add All PSD File(s) In Folder": every file of one extension in a chosen folder and all its
// sub-folders is appended. The extension and the folder are remembered for the next time.
#include "shell/Form1.h"

#include "input/FileListView.h"
#include "input/FolderPicker.h"
#include "input/FolderScan.h"
#include "platform/Platform.h"
#include "shell/ApplicationIdentity.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTrap.h"
#include "shell/Pointer.h"
#include "shell/Settings.h"

namespace {
const QString Tag = QStringLiteral("in Velloran2021/08/31.Form1.PushButton4_Click ");

const QString ExtensionPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");

// The folder chosen by the latest click. The scan gets the click's own copy: a second click
// during the scan (the scan lets window events run) changes this one.
QString LastFolder;
}  // namespace

void Form1::PushButton4_Click()
{
    ErrorTrap trap(Tag);
    QString answer;
    QString folder;

    trap.step(100, [&] {
        answer = platform().promptText(this, ExtensionPrompt, ApplicationTitle(),
                                       ReadSetting(SettingsKey::Extension, "psd"));
        if (!answer.isEmpty())
            WriteSetting(SettingsKey::Extension, answer);
    });
    if (trap.test(102, [&] { return answer.isEmpty(); }))
        return;
    trap.step(104, [&] {
        folder = BrowseForFolder(this, QStringLiteral("Please select folder:"),
                                 ReadSetting(SettingsKey::LastFolder, QString()));
    });
    if (trap.test(106, [&] { return folder.isEmpty(); }))
        return;
    trap.step(333, [&] { LastFolder = folder; });
    trap.step(334, [&] { WriteSetting(SettingsKey::LastFolder, LastFolder); });
    // The hourglass marks the window as busy: removal and clearing wait for the scan to end.
    trap.step(112, [&] { SetMousePointer(Pointer::Hourglass); });
    trap.step(114, [&] {
        // The scan tells which of its statements failed; the report names that one, and the
        // handler goes on with restoring the pointer.
        try {
            AddFolderFiles(*ListView1(), folder, QStringLiteral("*.") + answer);
        } catch (const FolderScanError& failure) {
            ReportError(Tag, failure.line(), failure.description());
        }
    });
    trap.step(136, [&] { SetMousePointer(Pointer::Default); });
}
