/*
 * Records the files of the Samples folder beside the program as one scrambled, "|"-joined setting,
 * and adds the recorded files that exist to the list. The scrambling shifts each character by a
 * repeating key and lets window events run while it works. load records afresh when no recorded
 * file exists any longer, and addToList runs load inside an error trap.
 */
#include "editing/SampleFiles.h"

#include "input/FileListModel.h"
#include "input/FolderScanner.h"
#include "platform/AppSettings.h"
#include "platform/ApplicationIdentity.h"
#include "platform/ErrorTrap.h"
#include "platform/PathHelpers.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace {
const QString OpenFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?");

// Lets window events run while a text is (un)scrambled, at most every few milliseconds: once per
// character, as the scrambling used to, would make a long list crawl.
class CharacterPump {
public:
    explicit CharacterPump(const std::function<void()>& pump) : pump_(pump) { sincePump_.start(); }
    void offer()
    {
        // At most one pump per 15 milliseconds; an empty function is never called.
        if (!pump_ || sincePump_.elapsed() < 15)
            return;
        pump_();
        sincePump_.restart();
    }

private:
    const std::function<void()>& pump_;
    QElapsedTimer sincePump_;
};

// One pass of the scrambling: `direction` +1 scrambles, -1 unscrambles.
QString Shift(const QString& text, const QString& key, int direction, const std::function<void()>& pumpEvents)
{
    QString result;
    result.reserve(text.size());
    CharacterPump pump(pumpEvents);
    qsizetype j = 0;
    for (const QChar character : text) {
        int code = character.unicode();
        // Only codes 1..255 are shifted, and the result wraps within that range, so 0 never
        // appears: with k 10, 250 becomes 260 and then 5, and unscrambling turns 5 into -5 and
        // then 250.
        if (code >= 1 && code <= 255 && !key.isEmpty()) {
            const int k = key.at(j).unicode() & 0xFF;
            code += direction * k;
            if (code > 255)
                code -= 255;
            if (code < 1)
                code += 255;
        }
        result.append(QChar(static_cast<char16_t>(code)));
        // The key position advances on every character, shifted or not, so scrambling and
        // unscrambling stay aligned.
        if (!key.isEmpty() && ++j == key.size())
            j = 0;
        pump.offer();
    }
    return result;
}
}  // namespace

QString ScrambleText(const QString& text, const QString& key, const std::function<void()>& pump)
{
    return Shift(text, key, +1, pump);
}

QString UnscrambleText(const QString& text, const QString& key, const std::function<void()>& pump)
{
    return Shift(text, key, -1, pump);
}

bool IsListed(const FileListModel& list, const QString& path)
{
    for (int row = 0; row < list.count(); ++row) {
        // An exact, case-sensitive comparison of the whole path.
        if (list.path(row) == path)
            return true;
    }
    return false;
}

SampleFiles::SampleFiles(Platform& platform, AppSettings& settings, FolderScanner& scanner, QString programFolder)
    : platform_(platform), settings_(settings), scanner_(scanner), programFolder_(std::move(programFolder))
{
}

QString SampleFiles::folder() const
{
    return programFolder_ + NativeSeparator + QStringLiteral("Samples");
}

void SampleFiles::record()
{
    const QString samples = folder();
    QStringList paths;
    // Each file the scanner lists for "*.*" in the folder becomes a full path.
    for (const QString& name : scanner_.listFiles(samples, QStringLiteral("*.*")))
        paths << samples + NativeSeparator + name;
    settings_.setSampleRecord(ScrambleText(paths.join(u'|'), SampleListKey, [this] { platform_.pumpEvents(); }));
}

void SampleFiles::load(FileListModel& list, QWidget* owner)
{
    QStringList recorded = recordedPaths();
    // A record none of whose files exists was made where the program used to be (it was moved,
    // or installed elsewhere): the samples are those beside the program now.
    if (!recorded.isEmpty() && std::none_of(recorded.cbegin(), recorded.cend(), FileExists)) {
        // Reached only when the record names paths and none of them exists; a record never made or
        // stored empty skips this and adds nothing.
        record();
        recorded = recordedPaths();
    }
    for (const QString& path : recorded) {
        // Files gone since recording are left out, and a path already in the list is not added
        // twice.
        if (FileExists(path) && !IsListed(list, path))
            list.append(path);
    }
    if (platform_.messageBox(owner, OpenFolderQuestion, ApplicationTitle(), MessageButtons::YesNo,
                             MessageIcon::None) == MessageAnswer::Yes)
        platform_.openFolder(folder() + NativeSeparator);
}

QStringList SampleFiles::recordedPaths() const
{
    // Never recorded and recorded empty both name no file.
    const QString stored = settings_.sampleRecord(QString());
    // Splitting an empty string would yield one empty path, so an empty record gives no paths.
    if (stored.isEmpty())
        return {};
    return UnscrambleText(stored, SampleListKey, [this] { platform_.pumpEvents(); }).split(u'|');
}

void SampleFiles::addToList(FileListModel& list, QWidget* owner)
{
    ErrorTrap trap(platform_, QStringLiteral("in Velloran2021/08/31.Form1.PushButton7_Click "),
                   ErrorTrap::AfterReport::EndHandler);
    trap.step(100, [&] { load(list, owner); });
}
