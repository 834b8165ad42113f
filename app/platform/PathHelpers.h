#pragma once
// Small path tools shared by the adders, the folder scan and the batch run. The text functions are pure and take
// the separator as a parameter, so that Windows-style and POSIX-style paths can be handled (and
// tested) on any system: only the given separator counts as one, the other slash is an ordinary
// character, "." is the only extension mark, and comparisons are plain code-unit comparisons.

#include <QChar>
#include <QString>

// The separator of the system the program runs on.
#ifdef Q_OS_WIN
inline constexpr QChar NativeSeparator = u'\\';
#else
inline constexpr QChar NativeSeparator = u'/';
#endif

// True when the last-modified time of the entry (file or folder) can be read; false on any
// failure, including the empty path. Never throws.
bool FileExists(const QString& path);

// True for an existing folder, with or without a trailing separator; false for a file, a missing
// path or the empty path. Never throws.
bool IsFolder(const QString& path);

// The text after the last separator: the whole path when there is none, "" when the path ends
// with one.
QString GetFileName(const QString& path, QChar separator = NativeSeparator);

// The text up to and including the last separator; "" when there is none.
QString GetFolderPath(const QString& path, QChar separator = NativeSeparator);

// The argument without the text from its last "." on. Unchanged when there is no "." or when the
// only candidate is the first character (".psd" stays ".psd").
QString StripExtension(const QString& name);

// Collapses doubled separators: one left-to-right pass replaces each non-overlapping pair by one
// separator (a run of n becomes ceil(n / 2)). A path that starts with a separator keeps its root:
// with "\" the leading run becomes exactly two (a network path), with "/" exactly one.
QString NormalizePath(const QString& path, QChar separator = NativeSeparator);
