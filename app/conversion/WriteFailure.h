#pragma once
// What to tell the user when a file could not be written into a folder of the temporary folder
// (the converter, or the private folder that holds it): the cause in plain words and what to do
// about it, for the causes a user meets (a full disk, a used-up quota, a read-only disk, no
// rights), with the system's own words for the rest.

#include <QString>
#include <system_error>

struct WriteFailureText {
    int number;      // the error number the handlers and the report know (61 disk full, 70, 75, ...)
    QString cause;   // "the disk is full"
    QString remedy;  // "Free some space ... then start again."
};

WriteFailureText DescribeWriteFailure(const std::error_code& error, const QString& folder);

// The environment variable that names the temporary folder: TMPDIR on POSIX, TEMP on Windows.
QString TemporaryFolderVariable();
