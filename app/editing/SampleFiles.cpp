#include "editing/SampleFiles.h"

#include "conversion/PathHelpers.h"
#include "input/FileListView.h"
#include "input/FolderScan.h"
#include "platform/Platform.h"
#include "shell/ApplicationIdentity.h"
#include "shell/Settings.h"

#include <QElapsedTimer>

namespace {
const QString OpenFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?");

QString SamplesFolder()
{
    return ApplicationFolder() + NativeSeparator + QStringLiteral("Samples");
}

// Lets window events run while a text is (un)scrambled, at most every few milliseconds: once per
// character, as the scrambling used to, would make a long list crawl.
class CharacterPump {
public:
    CharacterPump() { sincePump_.start(); }
    void offer()
    {
        if (sincePump_.elapsed() < 15)
            return;
        platform().pumpEvents();
        sincePump_.restart();
    }

private:
    QElapsedTimer sincePump_;
};

// One pass of the scrambling: `direction` +1 scrambles, -1 unscrambles.
QString Shift(const QString& text, const QString& key, int direction)
{
    QString result;
    result.reserve(text.size());
    CharacterPump pump;
    qsizetype j = 0;
    for (const QChar character : text) {
        int code = character.unicode();
        if (code >= 1 && code <= 255 && !key.isEmpty()) {
            const int k = key.at(j).unicode() & 0xFF;
            code += direction * k;
            if (code > 255)
                code -= 255;
            if (code < 1)
                code += 255;
        }
        result.append(QChar(static_cast<char16_t>(code)));
        if (!key.isEmpty() && ++j == key.size())
            j = 0;
        pump.offer();
    }
    return result;
}
}  // namespace

QString ScrambleText(const QString& text, const QString& key)
{
    return Shift(text, key, +1);
}

QString UnscrambleText(const QString& text, const QString& key)
{
    return Shift(text, key, -1);
}

bool IsListed(const FileListView& list, const QString& path)
{
    for (int position = 1; position <= list.count(); ++position) {
        if (list.text(position) == path)
            return true;
    }
    return false;
}

void RecordSampleFiles()
{
    const QString folder = SamplesFolder();
    QStringList paths;
    for (const QString& name : ListFiles(folder, QStringLiteral("*.*")))
        paths << folder + NativeSeparator + name;
    WriteSetting(SettingsKey::Snapshot, ScrambleText(paths.join(u'|'), SampleListKey));
}

void LoadSampleFiles(FileListView& list)
{
    const QString recorded = UnscrambleText(ReadSetting(SettingsKey::Snapshot, false), SampleListKey);
    if (!recorded.isEmpty()) {
        for (const QString& path : recorded.split(u'|')) {
            if (FileExists(path) && !IsListed(list, path))
                list.add(path);
        }
    }
    QWidget* owner = list.window();
    if (platform().messageBox(owner, OpenFolderQuestion, ApplicationTitle(), MessageButtons::YesNo,
                              MessageIcon::None) == MessageAnswer::Yes)
        platform().openFolder(SamplesFolder() + NativeSeparator);
}
