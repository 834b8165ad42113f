#pragma once
// The example documents that come with the program, in the "Samples" folder beside it. The first
// start records their paths once (scrambled, as the sample record); the "Load Sample/Example Files"
// button appends the recorded files that still exist and are not listed yet.

#include <QString>
#include <QStringList>
#include <functional>

class AppSettings;
class FileListModel;
class FolderScanner;
class Platform;
class QWidget;

// The fixed key of the stored list's scrambling, the same both ways.
inline const QString SampleListKey = QStringLiteral("tamarind");

class SampleFiles {
public:
    // The samples live in "Samples" inside `programFolder`, the folder the program runs from.
    SampleFiles(Platform& platform, AppSettings& settings, FolderScanner& scanner, QString programFolder);

    QString folder() const;

    // Lists the files of the Samples folder and stores their full paths, joined with "|" and
    // scrambled, as the sample record. An empty folder stores an empty record, so start-up
    // records again. Failures (writing the setting) pass to the caller.
    void record();

    // Appends every recorded sample that exists and is not listed yet, in the recorded order,
    // then asks whether to open the Samples folder (also when nothing was added). When the record
    // names files of which none exists any more, the Samples folder is recorded afresh first. A
    // failure ends it where it is; the entries appended so far stay.
    void load(FileListModel& list, QWidget* owner);

    // "Load Sample/Example Files": load(), with a failure reported and the rest left undone.
    // Samples may be added while a run is under way; they stand after the entries that the run
    // took at its start.
    void addToList(FileListModel& list, QWidget* owner);

private:
    // The paths of the stored record; none when nothing (or an empty list) was recorded.
    QStringList recordedPaths() const;

    Platform& platform_;
    AppSettings& settings_;
    FolderScanner& scanner_;
    QString programFolder_;
};

// True when some entry's path equals `path` exactly (letter case counts).
bool IsListed(const FileListModel& list, const QString& path);

// The program's own reversible scrambling. Characters with codes 1 to 255 are shifted by the
// key's character codes in turn (wrapping within 1 to 255); every other character (0, and
// anything beyond 255) stands as it is, so that any text of any length survives the round trip:
// UnscrambleText(ScrambleText(t, k), k) == t. The key position moves on at every character.
// `pump`, when given, is called every few milliseconds so that a long text lets window events run.
QString ScrambleText(const QString& text, const QString& key, const std::function<void()>& pump = {});
QString UnscrambleText(const QString& text, const QString& key, const std::function<void()>& pump = {});
