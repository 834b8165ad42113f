#pragma once
// Small helpers shared by the conversion tests.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Sets an environment variable for the lifetime of this object, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

// The permission bits (rwx for user, group, others) of `path`, without following a final link.
int PosixMode(const QString& path);
// Sets the permission bits of `path`; throws std::runtime_error on failure.
void SetPosixMode(const QString& path, int mode);

// The lines of a text file (without the final empty one); throws when it cannot be read.
QStringList ReadLines(const QString& path);
// The whole content of a file; throws when it cannot be read.
QByteArray ReadBytes(const QString& path);
