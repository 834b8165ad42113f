/*
 * Puts the converter that matches the system's address width on disk so it can be run.
 * ProvisionConverter loads the embedded bytes and makes sure the private folder under the
 * temporary root exists. WriteFileIfMissing then writes the bytes under a random hidden name
 * beside the target, sets owner-only rights and renames the result over the target. A target that
 * already holds exactly those bytes is kept and only gets its rights reset. Failures throw
 * AppError, and a staged file this call wrote is removed again when a later step fails.
 */
#include "conversion/Provisioning.h"

#include "conversion/FileOperations.h"
#include "conversion/PrivateFolder.h"
#include "conversion/WriteFailure.h"
#include "platform/AppError.h"
#include "platform/PathHelpers.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// A failure the system reported while writing into the converter's folder, told in words that say
// what happened and what to do (a full disk above all).
[[noreturn]] void throwSystemWriteFailure(const std::error_code& error, const QString& path)
{
    const WriteFailureText text = DescribeWriteFailure(error, QFileInfo(path).absolutePath());
    int number = text.number;
    if (number == ErrorNumber::PathFileAccess)
        number = ErrorNumberForFileFailure(error, path);
    throw AppError(number, QStringLiteral("The converter could not be written to \"%1\": %2. %3")
                               .arg(path, text.cause, text.remedy));
}

// Gives `file` the rights 0700; failures are reported under `shownPath`, the name the user knows.
void makeOwnerExecutable(const QString& file, const QString& shownPath)
{
    std::error_code error;
    // replace sets exactly owner_all (0700), dropping any group or other rights the file had.
    std::filesystem::permissions(ToFileSystemPath(file), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (error)
        throwSystemWriteFailure(error, shownPath);
}

// A name for the new file beside `path`, hidden, that no one else picks at the same time.
QString stagingNameFor(const QString& path)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix.append(QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]));
    return QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() + u'.' + suffix;
}

bool holdsExactly(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    // A link is never accepted as the existing converter, even one pointing at identical bytes;
    // the size check avoids reading a file that cannot match.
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
    // Only "64" after trimming picks the 64-bit converter; any other text, empty included, picks
    // the 32-bit one.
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
    // Trailing separators are dropped but a lone root is kept: "/tmp/" gives "/tmp", and "/" stays
    // "/".
    while (root.size() > 1 && root.endsWith(NativeSeparator))
        root.chop(1);
    return root;
}

QString ConverterFolder()
{
    const QString root = TemporaryRoot();
    // Only a root that is itself a separator still ends in one, so "/" gives "/velloran-1000" for
    // user 1000, not "//velloran-1000".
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

void WriteFileIfMissing(Platform& platform, const QByteArray& bytes, const QString& path, FileOperations& files)
{
    platform.pumpEvents();

    // The rename could not replace a folder at the target, so a folder there is reported before
    // any work is done.
    if (QFileInfo(path).isDir())
        throwWriteFailure(ErrorNumber::PathFileAccess, path, QStringLiteral("a folder has that name"));
    if (holdsExactly(path, bytes)) {
        makeOwnerExecutable(path, path);
        return;
    }
    // Without the parent folder no staging file could be made, so this is reported as the system's
    // no-such-file error for the target.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throwSystemWriteFailure(std::make_error_code(std::errc::no_such_file_or_directory), path);

    // The new file is written beside the old one under a name of its own and renamed over it,
    // so that no one ever starts a half-written converter.
    QString staged;
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        staged = stagingNameFor(path);
        error = files.createFile(staged, bytes);
        // Only a name clash is retried, with a new random name, up to 100 times; any other result,
        // success included, ends the loop.
        if (error != std::errc::file_exists)
            break;
    }
    if (error) {
        // After a clash the entry at the staged name was not written by this call, so it is left
        // alone.
        if (error != std::errc::file_exists)
            files.removeEntry(staged);  // whatever part of it was written
        throwSystemWriteFailure(error, path);
    }
    try {
        makeOwnerExecutable(staged, path);
    } catch (...) {
        files.removeEntry(staged);
        throw;
    }
    // This overload reports failure through error instead of throwing, so the staged copy can be
    // removed and no hidden file is left behind.
    std::filesystem::rename(ToFileSystemPath(staged), ToFileSystemPath(path), error);
    if (error) {
        files.removeEntry(staged);
        throwSystemWriteFailure(error, path);
    }
}

void WriteFileIfMissing(Platform& platform, const QByteArray& bytes, const QString& path)
{
    DiskFileOperations disk;
    WriteFileIfMissing(platform, bytes, path, disk);
}

QString ProvisionConverter(Platform& platform, ConverterSource& source)
{
    const QByteArray converter = source.load(ConverterResourceId(GetAddressWidth(platform)));
    const QString folder = ConverterFolder();
    // The folder is checked before the path inside it is written, so EnsurePrivateFolder's checks
    // apply before any write into it.
    EnsurePrivateFolder(folder);
    const QString path = ConverterPathIn(folder);
    WriteFileIfMissing(platform, converter, path);
    return path;
}
