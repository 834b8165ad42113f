#include "conversion/Provisioning.h"

#include "conversion/FileOperations.h"
#include "conversion/PrivateFolder.h"
#include "platform/AppError.h"
#include "platform/PathHelpers.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

[[noreturn]] void throwWriteFailure(int number, const QString& path, const QString& reason)
{
    throw AppError(number, QStringLiteral("The converter could not be written to \"%1\": %2. Check "
                                          "that the folder exists, that you may write to it and "
                                          "that no conversion is still running, then try again.")
                               .arg(path, reason));
}

// Why a file could not be created in `folder`, judged from the folder itself (Qt reports no
// system error code for it).
int creationFailureNumber(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return ErrorNumber::PathNotFound;
    if (!info.isWritable())
        return ErrorNumber::PermissionDenied;
    return ErrorNumber::PathFileAccess;
}

// Gives `file` the rights 0700; failures are reported under `shownPath`, the name the user knows.
void makeOwnerExecutable(const QString& file, const QString& shownPath)
{
    std::error_code error;
    std::filesystem::permissions(ToFileSystemPath(file), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (error)
        throwWriteFailure(ErrorNumberForFileFailure(error, file), shownPath, DescribeSystemError(error));
}

bool holdsExactly(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() != bytes.size())
        return false;
    QFile existing(path);
    return existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes;
}

}  // namespace

QByteArray EmbeddedConverters::load(int id)
{
    return LoadConverterResource(id);
}

QString GetAddressWidth(Platform& platform)
{
    return platform.addressWidth();
}

int ConverterResourceId(const QString& width)
{
    return width.trimmed() == QStringLiteral("64") ? Converter64ResourceId : Converter32ResourceId;
}

QByteArray LoadConverterResource(int id)
{
    const QString name = QStringLiteral(":/CUSTOM/%1").arg(id);
    QFile resource(name);
    if (!resource.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("This copy of Velloran does not carry the converter for "
                                      "this system (resource %1 is missing). Install a complete "
                                      "build of Velloran and try again.")
                           .arg(name));
    return resource.readAll();
}

QString TemporaryRoot()
{
#ifdef Q_OS_WIN
    QString root = qEnvironmentVariable("TEMP");
    if (root.isEmpty())
        root = qEnvironmentVariable("TMP");
    if (root.isEmpty())
        root = QDir::toNativeSeparators(QDir::tempPath());
#else
    QString root = qEnvironmentVariable("TMPDIR");
    if (root.isEmpty())
        root = QStringLiteral("/tmp");
#endif
    while (root.size() > 1 && root.endsWith(NativeSeparator))
        root.chop(1);
    return root;
}

QString ConverterFolder()
{
    const QString root = TemporaryRoot();
    const QString joint = root.endsWith(NativeSeparator) ? QString() : QString(NativeSeparator);
#ifdef Q_OS_WIN
    return root + joint + QStringLiteral("velloran");
#else
    return root + joint + QStringLiteral("velloran-%1").arg(::geteuid());
#endif
}

QString ConverterPathIn(const QString& folder)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("psdconvert.exe");
#else
    const QString name = QStringLiteral("psdconvert");
#endif
    return folder + NativeSeparator + name;
}

void WriteFileIfMissing(Platform& platform, const QByteArray& bytes, const QString& path)
{
    platform.pumpEvents();

    if (QFileInfo(path).isDir())
        throwWriteFailure(ErrorNumber::PathFileAccess, path, QStringLiteral("a folder has that name"));
    if (holdsExactly(path, bytes)) {
        makeOwnerExecutable(path, path);
        return;
    }

    const QString folder = QFileInfo(path).absolutePath();
    QTemporaryFile staged(folder + QStringLiteral("/.") + QFileInfo(path).fileName() +
                          QStringLiteral(".XXXXXX"));
    if (!staged.open())
        throwWriteFailure(creationFailureNumber(folder), path, staged.errorString());
    if (staged.write(bytes) != bytes.size() || !staged.flush())
        throwWriteFailure(ErrorNumber::PathFileAccess, path, staged.errorString());
    staged.close();
    makeOwnerExecutable(staged.fileName(), path);

    std::error_code error;
    std::filesystem::rename(ToFileSystemPath(staged.fileName()), ToFileSystemPath(path), error);
    if (error)
        throwWriteFailure(ErrorNumberForFileFailure(error, path), path, DescribeSystemError(error));
    staged.setAutoRemove(false);  // it now lives on under its final name
}

QString ProvisionConverter(Platform& platform, ConverterSource& source)
{
    const QByteArray converter = source.load(ConverterResourceId(GetAddressWidth(platform)));
    const QString folder = ConverterFolder();
    EnsurePrivateFolder(folder);
    const QString path = ConverterPathIn(folder);
    WriteFileIfMissing(platform, converter, path);
    return path;
}
