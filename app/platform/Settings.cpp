#include "platform/Settings.h"

#include "platform/AppError.h"

#include <QSettings>

namespace {
const QString Application = QStringLiteral("Quarnell");
const QString Section = QStringLiteral("Velloran");

// Opened for every call: values are never cached, and each write is on disk when it returns.
class Store {
public:
    Store() : settings_(QSettings::NativeFormat, QSettings::UserScope, Application, Application)
    {
        settings_.beginGroup(Section);
    }
    QSettings& operator*() { return settings_; }
    QSettings* operator->() { return &settings_; }

    void check(const QString& key, const char* what)
    {
        if (settings_.status() == QSettings::NoError)
            return;
        const QString where = settings_.fileName();
        throw AppError(settings_.status() == QSettings::AccessError ? ErrorNumber::PermissionDenied
                                                                   : ErrorNumber::PathFileAccess,
                       QStringLiteral("Could not %1 the setting \"%2\" in %3. Check that the file "
                                      "can be read and written.")
                           .arg(QLatin1String(what), key, where));
    }

private:
    QSettings settings_;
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
