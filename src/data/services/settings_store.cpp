/*
 * Keeps typed settings in an INI file through QSettings. Booleans and numbers are stored as text:
 * the setters format them, store() sets the value and flush() brings it to disk. On the way back
 * text() admits only string values, and the getters parse what it returns. Lists go around text(),
 * because the file gives them back in more than one form.
 */
#include "data/services/settings_store.h"

#include "data/services/settings_store_error.h"
#include "platform/data_folder.h"

#include <QDir>
#include <QFileInfo>

namespace quillmarsh {

namespace {
constexpr const char *kFileName = "settings.ini";
}

SettingsStore::SettingsStore() : SettingsStore(defaultFilePath()) {}

SettingsStore::SettingsStore(const QString &filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultFilePath() {
    const QString folder = platform::appDataFolder();
    if (folder.isEmpty()) {
        return QDir::current().filePath(QLatin1String(kFileName));
    }
    return folder + "/" + kFileName;
}

// A missing key yields an invalid QVariant and fails the type test like a wrong type. So does an
// unquoted a,b typed into the file by hand, which QSettings reads as a list.
std::optional<QString> SettingsStore::text(const QString &key) const {
    const QVariant value = settings_->value(key);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QString> SettingsStore::getString(const QString &key) const {
    return text(key);
}

std::optional<bool> SettingsStore::getBool(const QString &key) const {
    const std::optional<QString> value = text(key);
    // An empty optional equals neither text, so a missing key falls through to nothing, as do
    // "True" and "1".
    if (value == QLatin1String("true")) {
        return true;
    }
    if (value == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

std::optional<qint64> SettingsStore::getInt(const QString &key) const {
    const std::optional<QString> value = text(key);
    // Stays false when there is no text to parse. "12" gives 12, while "12x" or a number beyond 64
    // bits gives nothing.
    bool ok = false;
    const qint64 number = value ? value->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<QStringList> SettingsStore::getStringList(const QString &key) const {
    // Asked first because an invalid value alone cannot tell a stored empty list from a missing
    // key.
    if (!settings_->contains(key)) {
        return std::nullopt;
    }
    const QVariant value = settings_->value(key);
    // The file keeps a one-element list as a plain text and an empty list as no value.
    if (!value.isValid()) {
        return QStringList();
    }
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QString) {
        return value.toStringList();
    }
    return std::nullopt;
}

void SettingsStore::setString(const QString &key, const QString &value) {
    store(key, value);
}

void SettingsStore::setBool(const QString &key, bool value) {
    // Written as text since text() would turn away a QVariant holding a bool.
    store(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SettingsStore::setInt(const QString &key, qint64 value) {
    store(key, QString::number(value));
}

void SettingsStore::setStringList(const QString &key, const QStringList &value) {
    store(key, value);
}

bool SettingsStore::contains(const QString &key) const {
    return settings_->contains(key);
}

void SettingsStore::remove(const QString &key) {
    // QSettings also removes the keys below this one: removing "window" takes "window/width" with
    // it.
    settings_->remove(key);
    flush();
}

void SettingsStore::store(const QString &key, const QVariant &value) {
    // The value is already set in memory when flush() throws, so a failed write does not bring the
    // old one back.
    settings_->setValue(key, value);
    flush();
}

void SettingsStore::flush() {
    // The folder may not exist before the first write. The result is not looked at, as sync()
    // cannot write without the folder and the status then tells.
    QDir().mkpath(QFileInfo(settings_->fileName()).absolutePath());
    settings_->sync();
    // sync() returns nothing, so the status is the way to learn that writing failed.
    if (settings_->status() != QSettings::NoError) {
        throw SettingsStoreError(
            QStringLiteral("Cannot write the settings file %1").arg(settings_->fileName()));
    }
}

} // namespace quillmarsh
