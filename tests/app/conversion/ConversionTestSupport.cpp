/*
 * Test helpers built on POSIX and Qt file calls. A guard sets an environment variable and, when
 * destroyed, restores the earlier value or unsets it. Permission bits are read through lstat and
 * set through chmod. The file reads throw std::runtime_error instead of returning empty content.
 */
#include "ConversionTestSupport.h"

#include <QFile>
#include <stdexcept>
#include <sys/stat.h>

ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value) : name_(name)
{
    // Saved only when set, so the destructor can tell "was empty" from "was unset".
    if (qEnvironmentVariableIsSet(name))
        previous_ = qgetenv(name);
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (previous_)
        qputenv(name_, *previous_);
    else
        qunsetenv(name_);
}

int PosixMode(const QString& path)
{
    struct stat state {};
    if (::lstat(QFile::encodeName(path).constData(), &state) != 0)
        throw std::runtime_error("cannot examine " + path.toStdString());
    // Masking with 0777 keeps the rwx bits for user, group and others and drops the file type and
    // the setuid, setgid and sticky bits.
    return static_cast<int>(state.st_mode & 0777);
}

void SetPosixMode(const QString& path, int mode)
{
    if (::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) != 0)
        throw std::runtime_error("cannot change the rights of " + path.toStdString());
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QStringList ReadLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(ReadBytes(path)).split(u'\n');
    // A file ending in a newline splits into a trailing empty string, which is dropped: "a\nb\n"
    // gives {"a", "b"}.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}
