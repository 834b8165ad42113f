#pragma once
// The folder scan: turns one folder into the files below it, folder by folder in level order.
//
// Folder paths in a folder set end in the separator ("/home/ann/Photos/"). Names are judged as
// Unicode code points, so a file is never skipped for lack of a code page. Hidden means a name
// that begins with "."; a folder reached a second time through a symbolic link (same device and
// inode as one already walked) is never followed, so the scan always ends.
//
// The scan lets pending window events run while it goes (with a time budget, so that pumping
// never dominates on a large tree), and appends to the list only after the whole tree is walked.

#include "input/NaturalNameOrder.h"
#include "platform/AppError.h"

#include <QString>
#include <QStringList>

class FileListModel;
class FolderReader;
class Platform;

// A failure inside FolderScanner::addFolderFiles. The caller's trap reports it like any AppError; line() is the
// statement number of the stretch where it happened, in the numbering of the "Add All" handler:
// 114 seed the folder set, 116 scan, 118 walk the folders, 120 drop the trailing separator,
// 122 list the files, 124 walk the names, 126 the "~" test, 128 assemble the path,
// 132 the existence and attribute tests and the append, 134 next name and next folder.
class FolderScanError : public AppError {
public:
    FolderScanError(int line, int number, const QString& description)
        : AppError(number, description), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

class FolderScanner {
public:
    // Short enough that the window answers at once, long enough that pumping costs nothing
    // measurable on a large tree (see bench/scan).
    static constexpr int DefaultPumpIntervalMs = 15;

    // `pumpIntervalMs`: pending window events run at most once per interval while the scan
    // goes; zero lets them run at every point where the scan offers to (each folder opened,
    // each sub-folder looked at, each folder added, each file listed).
    FolderScanner(Platform& platform, FolderReader& reader, int pumpIntervalMs = DefaultPumpIntervalMs);

    // Extends `folders` (each ending in the separator) with all their sub-folders in level order:
    // every folder one level down (grouped by parent, in the order of the parents, and within a
    // parent in natural name order, as a file manager lists them), then two levels down, and so on. Left out, with everything below them: names that fail HasInvalidChars, folders
    // reached again through a link, and folders that cannot be listed because they may not be read
    // or have vanished (those are also removed from `folders`, silently). A folder whose path is
    // PATH_MAX long or longer stays but is not searched. With `recurse` false only one level is
    // added. Other failures are reported with the statement number and the walk goes on.
    void addSubFolders(QStringList& folders, bool recurse);

    // The names (not paths) of the files in `folder` (trailing separator optional) that match
    // `pattern` and open as existing files, in natural name order (as a file manager lists them). Matching follows the usual
    // file-name rules: "*" any run, "?" any one character, case ignored, "*.*" every name. Hidden
    // files are included; folders never are. An empty list when nothing matches or the folder
    // cannot be listed.
    QStringList listFiles(const QString& folder, const QString& pattern);

    // True when `path` opens read-only as an existing regular file; false for folders, missing
    // paths and anything that fails. Never throws.
    bool isExistingFile(const QString& path);

    // Scans `folder` (no trailing separator, as the folder picker returns it) and appends to `list`
    // every file matching `pattern` whose name does not begin with "~", that opens as an existing
    // file and is not hidden, as NormalizePath(folder + separator + name), folder by folder in level
    // order and within a folder in natural name order. A folder whose files cannot be listed (other than for lack of permission or because it
    // vanished, which only leaves it out) does not stop the others: every file found is appended,
    // then FolderScanError is thrown for the first such folder, with line 122. A failure while
    // appending throws FolderScanError with line 132.
    void addFolderFiles(FileListModel& list, const QString& folder, const QString& pattern);

private:
    Platform& platform_;
    FolderReader& reader_;
    int pumpIntervalMs_;
    NaturalNameOrder nameOrder_;
};

// True when `name` holds a code point below 32, from 127 to 159, or "?". Never throws.
bool HasInvalidChars(const QString& name);
