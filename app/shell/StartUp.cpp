// Start-up and shut-down of the main window.
#include "shell/Form1.h"

#include "conversion/PathHelpers.h"
#include "editing/SampleFiles.h"
#include "input/FileListView.h"
#include "platform/Platform.h"
#include "shell/AppError.h"
#include "shell/ApplicationIdentity.h"
#include "shell/ErrorTrap.h"
#include "shell/HandCursor.h"
#include "shell/OptionState.h"
#include "shell/Settings.h"
#include "shell/SkinFramework.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>

namespace {
// 15 twips make one pixel at 96 dots per inch.
constexpr int TwipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

// The maker's home page, opened at one start in a hundred on average.
const QString HomePageAddress = QStringLiteral("https://www.quarnell.example/velloran/");

// The user's desktop folder followed by the separator.
QString GetDesktopFolder()
{
    const QString desktop = platform().desktopFolder();
    if (desktop.isEmpty())
        throw AppError(ErrorNumber::InvalidProcedureCall,
                       QStringLiteral("Invalid procedure call or argument: the desktop folder is unknown."));
    return desktop + QDir::separator();
}
}  // namespace

void Form1::Form_Load()
{
    ErrorTrap trap(QStringLiteral("in Velloran2021/08/31.Form1.Form_Load "));
    const QString cursorFile = ApplicationFolder() + QStringLiteral("/HAND-M.CUR");

    trap.step(100, [&] { ApplySkin(*this); });
    if (trap.test(102, [&] { return FileExists(cursorFile); }))
        trap.step(104, [&] { SetMouseIcon(LoadCursorFile(cursorFile)); });
    trap.step(106, [&] {
        const int draw = static_cast<int>(platform().randomDraw() * 100) + 1;
        if (draw == 7)
            platform().openUrl(QUrl(HomePageAddress));
    });
    // The sample list is recorded once; an empty record (no sample found) counts as none, so it
    // is tried twice now and again at the next start.
    if (trap.test(108, [&] { return ReadSetting(SettingsKey::Snapshot, QString()).isEmpty(); }))
        trap.step(108, [&] { RecordSampleFiles(); });
    if (trap.test(128, [&] { return ReadSetting(SettingsKey::Snapshot, QString()).isEmpty(); }))
        trap.step(128, [&] { RecordSampleFiles(); });
    trap.step(130, [&] {
        setWindowTitle(ProductName);
        setWindowIcon(QIcon(QStringLiteral(":/velloran.png")));
        SetApplicationTitle();
    });
    trap.step(132, [&] {
        ListView1()->setColumnCount(1);
        ListView1()->setHeaderLabels({QStringLiteral("PSD File(s)")});
    });
    trap.step(134, [&] { ListView1()->setColumnWidth(0, TwipsToPixels(7000)); });
    trap.step(136, [&] { Text1()->setText(ReadSetting(SettingsKey::Text1, GetDesktopFolder())); });
    trap.step(138, [&] { SetOptionState(Option1(), ToBoolean(ReadSetting(SettingsKey::Option1, 1))); });
    trap.step(140, [&] { SetOptionState(Option2(), ToBoolean(ReadSetting(SettingsKey::Option2, 0))); });
    if (trap.test(142, [&] { return Option1()->isChecked(); }))
        trap.step(144, [&] { Frame4()->setEnabled(true); });
    else
        trap.step(146, [&] { Frame4()->setEnabled(false); });
}

void Form1::Form_Unload(int& Cancel)
{
    // Nothing is saved or waited for: every choice is stored as it is made, and a converter
    // that a run started finishes on its own.
    (void)Cancel;
    platform().endProgram();
}

void Form1::closeEvent(QCloseEvent* event)
{
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}
