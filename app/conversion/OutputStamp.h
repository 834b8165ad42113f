#pragma once
// Tells whether a conversion left a new file at the output path: an older result that is still
// there does not count as this run's output.

#include <QString>

class OutputStamp {
public:
    explicit OutputStamp(const QString& path);
    // True when the path now holds a regular file that was not there when the stamp was taken.
    bool replacedBy(const QString& path) const;

private:
    bool existed_ = false;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    long long modified_ = 0;
};
