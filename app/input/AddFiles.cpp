// "Add PSD File(s)": the files picked in the open-file dialog are appended to the list, one
// picked file exactly as the dialog gave it, several as folder plus name.
#include "shell/Form1.h"

#include "conversion/PathHelpers.h"
#include "input/CommonDialog1.h"
#include "input/FileListView.h"
#include "shell/ErrorTrap.h"
#include "shell/PlainMessage.h"

namespace {
// Long names, Explorer style, multiple selection, read-only box checked.
constexpr int AddFilesDialogFlags = 2621953;

const QString TooManyFilesMessage =
    QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
}  // namespace

void Form1::PushButton1_Click()
{
    ErrorTrap trap(QStringLiteral("in Velloran2021/08/31.Form1.PushButton1_Click "));
    // A selection too large for the dialog's buffer points the user to "Add All" instead of
    // showing the error report; the handler then ends.
    trap.setSpecialHandler([this](const AppError& error) {
        if (error.number() != ErrorNumber::SelectionTooLarge)
            return false;
        ShowPlainMessage(this, TooManyFilesMessage);
        return true;
    });
    CommonDialog& dialog = CommonDialog1();
    QStringList parts;
    QString path;
    qsizetype first = 0;
    qsizetype last = -1;

    trap.step(104, [&] { dialog.FileName.clear(); });
    trap.step(106, [&] { dialog.Flags = AddFilesDialogFlags; });
    trap.step(108, [&] { dialog.DialogTitle = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"); });
    trap.step(110, [&] { dialog.Filter = QStringLiteral("PSD Files (*.psd)|*.psd|"); });
    trap.step(112, [&] { dialog.ShowOpen(this); });
    if (trap.test(114, [&] { return dialog.FileName.isEmpty(); }))
        return;
    trap.step(116, [&] { parts = dialog.FileName.split(QChar(u'\0')); });
    if (trap.test(118, [&] { return parts.size() - 1 == 0; })) {
        trap.step(120, [&] { path = parts.at(0); });
        trap.step(122, [&] { ListView1()->add(path); });
        return;
    }
    if (trap.test(124, [&] { return !(parts.size() - 1 > 0); }))
        return;
    trap.step(126, [&] { first = 0 + 1; });
    trap.step(128, [&] { last = parts.size() - 1; });
    for (qsizetype i = first; i <= last && !trap.ended(); ++i) {
        trap.step(136, [&] { path = parts.at(0) + NativeSeparator + parts.at(i); });
        trap.step(138, [&] { path = NormalizePath(path); });
        trap.step(140, [&] { ListView1()->add(path); });
    }
}
