// Where the results go: beside each input, or all into the folder of the folder box.
#include "shell/Form1.h"

#include "input/FolderPicker.h"
#include "shell/ErrorTrap.h"
#include "shell/Settings.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

void Form1::Option1_Click()
{
    WriteSetting(SettingsKey::Option1, BooleanText(Option1()->isChecked()));
    WriteSetting(SettingsKey::Option2, BooleanText(Option2()->isChecked()));
    Frame4()->setEnabled(Option1()->isChecked());
}

void Form1::Option2_Click()
{
    Option1_Click();
}

void Form1::Text1_Change()
{
    WriteSetting(SettingsKey::Text1, Text1()->text());
}

void Form1::PushButton9_Click()
{
    ErrorTrap trap(QStringLiteral("in Velloran2021/08/31.Form1.PushButton9_Click "));
    QString folder;
    trap.step(100, [&] {
        const QString start = ReadSetting(SettingsKey::LastFolderDot, QString());
        folder = BrowseForFolder(this, QStringLiteral("Please select folder:"), start);
    });
    if (trap.test(102, [&] { return folder.isEmpty(); }))
        return;
    const QChar separator = QDir::separator();
    trap.step(104, [&] { WriteSetting(SettingsKey::LastFolderDot, folder); });
    if (trap.test(104, [&] { return !folder.endsWith(separator); }))
        trap.step(106, [&] { Text1()->setText(folder + separator); });
    else
        trap.step(108, [&] { Text1()->setText(folder); });
}
