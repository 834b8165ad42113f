#pragma once
// Puts the converter that travels inside the program on disk, where it can be run: the build for
// the system's address width, written into a private per-user folder in the temporary folder.

#include <QByteArray>
#include <QString>

class FileOperations;
class Platform;

// Resource ids of the converter builds (":/CUSTOM/<id>").
inline constexpr int Converter64ResourceId = 102;
inline constexpr int Converter32ResourceId = 101;

// Where the converter's bytes come from: the builds embedded in the program, or a stand-in.
class ConverterSource {
public:
    virtual ~ConverterSource() = default;
    // The bytes of the build with resource id `id`; throws AppError (53) when there is none.
    virtual QByteArray load(int id) = 0;
};

// The builds compiled into this program as resources ":/CUSTOM/<id>".
class EmbeddedConverters final : public ConverterSource {
public:
    QByteArray load(int id) override;
};

// The system's address width as text ("64", "32"); the platform's failures propagate.
QString GetAddressWidth(Platform& platform);

// The resource id of the converter build for `width`: 102 for "64", 101 for anything else.
int ConverterResourceId(const QString& width);

// The bytes of resource ":/CUSTOM/<id>". Throws AppError (53) when this program lacks it.
QByteArray LoadConverterResource(int id);

// The temporary folder: TMPDIR (else /tmp) on POSIX, TEMP (else TMP) on Windows.
QString TemporaryRoot();

// The converter's private folder: "<temporary folder>/velloran-<user id>" on POSIX,
// "<temporary folder>\velloran" on Windows (whose temporary folder is already per user).
QString ConverterFolder();

// The converter's path inside `folder`: folder + separator + "psdconvert" (".exe" on Windows).
QString ConverterPathIn(const QString& folder);

// Makes sure `path` holds exactly `bytes` and may be run by its owner (0700). Lets pending window
// events run first. An existing file is kept when its bytes are equal (its time stamp is left
// alone); anything else is replaced by writing a temporary file in the same folder and renaming
// it over `path`, so no one ever sees a half-written file; the new file is made through `files`.
// Throws AppError naming the path and what to do (61 disk full or quota used up, 70 permission
// denied or read-only disk, 76 folder missing, 75 otherwise).
void WriteFileIfMissing(Platform& platform, const QByteArray& bytes, const QString& path, FileOperations& files);
// The same on the real disk.
void WriteFileIfMissing(Platform& platform, const QByteArray& bytes, const QString& path);

// Every step at once: picks the build for this system from `source`, prepares the private
// folder and writes the converter there. Returns the converter's path; throws AppError.
QString ProvisionConverter(Platform& platform, ConverterSource& source);
