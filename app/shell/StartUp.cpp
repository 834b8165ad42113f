#include "shell/StartUp.h"

#include "platform/AppError.h"
#include "platform/ApplicationIdentity.h"
#include "platform/ErrorTrap.h"
#include "platform/PathHelpers.h"
#include "platform/Platform.h"
#include "shell/AppContext.h"
#include "shell/FileListView.h"
#include "shell/HandCursor.h"
#include "shell/MainWindow.h"
#include "shell/OptionState.h"
#include "shell/Skin.h"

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
QString DesktopFolder(Platform& platform)
{
    const QString desktop = platform.desktopFolder();
    if (desktop.isEmpty())
        throw AppError(ErrorNumber::InvalidProcedureCall,
                       QStringLiteral("Invalid procedure call or argument: the desktop folder is unknown."));
    return desktop + QDir::separator();
}
}  // namespace

void StartUp(MainWindow& window, AppContext& app)
{
    Platform& platform = app.platform();
    AppSettings& settings = app.settings();
    ErrorTrap trap(platform, QStringLiteral("in Velloran2021/08/31.Form1.Form_Load "));
    const QString cursorFile = app.programFolder() + QStringLiteral("/HAND-M.CUR");

    trap.step(100, [&] { ApplySkin(window, window.skin(), app.programFolder()); });
    if (trap.test(102, [&] { return FileExists(cursorFile); }))
        trap.step(104, [&] { window.setHandCursor(LoadCursorFile(cursorFile)); });
    trap.step(106, [&] {
        const int draw = static_cast<int>(platform.randomDraw() * 100) + 1;
        if (draw == 7)
            platform.openUrl(QUrl(HomePageAddress));
    });
    // The sample list is recorded once; an empty record (no sample found) counts as none, so it
    // is tried twice now and again at the next start.
    if (trap.test(108, [&] { return settings.sampleRecord(QString()).isEmpty(); }))
        trap.step(108, [&] { app.samples().record(); });
    if (trap.test(128, [&] { return settings.sampleRecord(QString()).isEmpty(); }))
        trap.step(128, [&] { app.samples().record(); });
    trap.step(130, [&] {
        window.setWindowTitle(ProductName);
        window.setWindowIcon(QIcon(QStringLiteral(":/velloran.png")));
    });
    trap.step(132, [&] { app.fileList().setHeaderTitle(QStringLiteral("PSD File(s)")); });
    trap.step(134, [&] { window.fileList()->setColumnWidth(0, TwipsToPixels(7000)); });
    trap.step(136, [&] {
        // The desktop is asked first: an unknown desktop is reported even when a folder is stored.
        const QString desktop = DesktopFolder(platform);
        window.outputFolderEdit()->setText(settings.outputFolder(desktop));
    });
    trap.step(138, [&] { SetOptionState(window.saveToFolderOption(), settings.saveToFolder()); });
    trap.step(140, [&] { SetOptionState(window.saveBesideOriginalOption(), settings.saveBesideOriginal()); });
    if (trap.test(142, [&] { return window.saveToFolderOption()->isChecked(); }))
        trap.step(144, [&] { window.outputFolderGroup()->setEnabled(true); });
    else
        trap.step(146, [&] { window.outputFolderGroup()->setEnabled(false); });
}
