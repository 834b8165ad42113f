#include "platform/Settings.h"

#include "platform/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <memory>

namespace {
const QString Application = QStringLiteral("Quarnell");
const QString Section = QStringLiteral("Velloran");

// Whether the store is a text file of the program's own (INI), which a damaged disk, a crash or
// another program can spoil; the Windows registry and the Apple property lists are not.
constexpr bool StoreIsTextFile =
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    false;
#else
    true;
#endif

// A settings file holds lines of text: every control character below 32 that a value may contain
// is written escaped. Such a character other than a line end or tab means the bytes are not the
// store's, even where Qt's lenient reading finds nothing to complain about.
bool holdsForeignBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return std::any_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t';
    });
}

// Moves a damaged settings file aside under a name of its own, beside it, so that a fresh file
// takes its place and the damaged bytes stay for whoever wants to look at them. Returns the
// copy's path; empty when the file could not be moved.
QString setAside(const QString& path)
{
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString copy = path + QStringLiteral(".damaged") +
                             (attempt == 1 ? QString() : QStringLiteral(".%1").arg(attempt));
        if (QFileInfo::exists(copy))
            continue;
        if (QFile::rename(path, copy))
            return copy;
        break;
    }
    return QString();
}

// Opened for every call: values are never cached, and each write is on disk when it returns.
class Store {
public:
    Store() : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, Application, Application))
    {
        const QString path = settings_->fileName();
        if (StoreIsTextFile && (settings_->status() == QSettings::FormatError || holdsForeignBytes(path))) {
            // Writing through a damaged file would silently replace it; it is kept instead.
            settings_.reset();
            damagedCopy_ = setAside(path);
            if (damagedCopy_.isEmpty())
                throw AppError(ErrorNumber::PathFileAccess,
                               QStringLiteral("The settings file \"%1\" is damaged, and it could not be "
                                              "moved aside to start a new one. Move or delete it, then "
                                              "start Velloran again.")
                                   .arg(path));
            damagedPath_ = path;
            settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, Application,
                                                    Application);
        }
        settings_->beginGroup(Section);
    }
    QSettings& operator*() { return *settings_; }
    QSettings* operator->() { return settings_.get(); }

    // Throws when the operation failed, or when the store was found damaged on the way (the
    // operation itself then went to a fresh file, and the user learns what became of the old one).
    void check(const QString& key, const char* what)
    {
        if (settings_->status() == QSettings::NoError && damagedPath_.isEmpty())
            return;
        if (!damagedPath_.isEmpty() && settings_->status() == QSettings::NoError)
            throw AppError(ErrorNumber::PathFileAccess,
                           QStringLiteral("The settings file \"%1\" was damaged, so your earlier choices "
                                          "could not be read. It was kept as \"%2\", and a new settings "
                                          "file was started with the usual choices; your choices are "
                                          "saved in it from now on.")
                               .arg(damagedPath_, damagedCopy_));
        const QString where = settings_->fileName();
        throw AppError(settings_->status() == QSettings::AccessError ? ErrorNumber::PermissionDenied
                                                                    : ErrorNumber::PathFileAccess,
                       QStringLiteral("Could not %1 the setting \"%2\" in %3. Check that the file "
                                      "can be read and written.")
                           .arg(QLatin1String(what), key, where));
    }

private:
    std::unique_ptr<QSettings> settings_;
    QString damagedPath_;
    QString damagedCopy_;
};
}  // namespace

QString ReadSetting(const QString& key, const QString& defaultText)
{
    Store store;
    const QVariant value = store->value(key);
    store.check(key, "read");
    return value.isValid() ? value.toString() : defaultText;
}

QString ReadSetting(const QString& key, const char* defaultText)
{
    return ReadSetting(key, QString::fromUtf8(defaultText));
}

QString ReadSetting(const QString& key, int defaultNumber)
{
    return ReadSetting(key, QString::number(defaultNumber));
}

QString ReadSetting(const QString& key, bool defaultState)
{
    return ReadSetting(key, BooleanText(defaultState));
}

void WriteSetting(const QString& key, const QString& value)
{
    Store store;
    store->setValue(key, value);
    store->sync();
    store.check(key, "save");
}

QString BooleanText(bool state)
{
    return state ? QStringLiteral("True") : QStringLiteral("False");
}

bool ToBoolean(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (isNumber)
        return number != 0;
    throw AppError(ErrorNumber::TypeMismatch,
                   QStringLiteral("Type mismatch: the stored value \"%1\" is not True or False.").arg(text));
}
