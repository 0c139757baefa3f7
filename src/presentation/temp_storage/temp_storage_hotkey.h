#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace quillmarsh {

// A stored hotkey that names no key this program knows, or text that is no hotkey object.
class HotkeyFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The temporary storage hotkey as recorded and stored under "temp_storage_hotkey":
// {"identifier", "key": {"keyId"} or {"usageCode"}, "modifiers", "scope"}.
struct TempStorageHotKey {
    QString identifier;
    // The logical key's identifier, or the physical key's USB HID usage code.
    std::optional<qint64> keyId;
    std::optional<qint64> usageCode;
    QStringList modifiers;
    QString scope = QStringLiteral("system");

    // The physical key the hotkey is registered with; a logical key maps when it is a letter
    // or digit. Raises HotkeyFormatError for a key without one.
    quint32 physicalUsageCode() const;

    QString toJson() const;
    // A missing identifier gets a new one, a missing scope reads "system", "keyId" is tried
    // before "usageCode"; raises HotkeyFormatError for anything else that does not fit.
    static TempStorageHotKey fromJson(const QString &text);
};

} // namespace quillmarsh
