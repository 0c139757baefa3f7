#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmarsh {

// The per-user key-value settings: texts, booleans, whole numbers and text lists, kept in
// "settings.ini" in the data folder. A light object: make one where it is needed; every
// object on the same file sees the others' writes.
//
// A getter answers nothing for a missing key and for a value that is not of its type (a
// boolean is "true" or "false", a number decimal digits). Writes reach the file at once; a
// file that cannot be written raises SettingsStoreError.
class SettingsStore {
public:
    // The store in the data folder (or in the working folder when there is no data folder).
    SettingsStore();
    // A store on the given file.
    explicit SettingsStore(const QString &filePath);
    ~SettingsStore();

    // Full path of the settings file in the data folder.
    static QString defaultFilePath();

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setStringList(const QString &key, const QStringList &value);

    bool contains(const QString &key) const;
    void remove(const QString &key);

private:
    void store(const QString &key, const QVariant &value);
    void flush();
    std::optional<QString> text(const QString &key) const;

    std::unique_ptr<QSettings> settings_;
};

} // namespace quillmarsh
