#pragma once
// The example documents that come with the program, in the "Samples" folder beside it. The first
// start records their paths once (scrambled, under "Snapshot"); the "Load Sample/Example Files"
// button appends the recorded files that still exist and are not listed yet.

#include <QString>

class FileListView;

// The fixed key of the stored list's scrambling, the same both ways.
inline const QString SampleListKey = QStringLiteral("tamarind");

// Lists the files of the Samples folder and stores their full paths, joined with "|" and
// scrambled, as "Snapshot". An empty folder stores an empty value, so start-up records again.
// Failures (writing the setting) pass to the caller.
void RecordSampleFiles();

// Appends every recorded sample that exists and is not listed yet, in the recorded order, then
// asks whether to open the Samples folder (also when nothing was added). A failure ends it where
// it is; the entries appended so far stay.
void LoadSampleFiles(FileListView& list);

// True when some entry's text equals `path` exactly (letter case counts).
bool IsListed(const FileListView& list, const QString& path);

// The program's own reversible scrambling. Characters with codes 1 to 255 are shifted by the
// key's character codes in turn (wrapping within 1 to 255); every other character (0, and
// anything beyond 255) stands as it is, so that any text of any length survives the round trip:
// UnscrambleText(ScrambleText(t, k), k) == t. The key position moves on at every character.
QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& text, const QString& key);
