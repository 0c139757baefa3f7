/*
 * Turns a hotkey into stored JSON and back, and resolves its key to the usage code it is
 * registered with. fromJson finishes by running physicalUsageCode, so a hotkey read from storage
 * has a key that resolves; toJson makes no such check. All three prefer keyId over usageCode when
 * both are set.
 */
#include "presentation/temp_storage/temp_storage_hotkey.h"

#include "core/bounded_json.h"
#include "platform/global_hotkeys.h"

#include <QUuid>

#include <nlohmann/json.hpp>

namespace quillmarsh {

namespace {

// The usage page fills the upper 16 bits and the key's own code the lower ones.
constexpr quint32 kKeyboardPage = 0x070000;

// Letters and digits of the logical key table are their own character codes.
std::optional<quint32> usageOfLogicalKey(qint64 keyId) {
    // The letters follow each other in both tables: 'c' gives 0x04 + 2, so 0x070006. Capital
    // letters have other codes and find no key.
    if (keyId >= 'a' && keyId <= 'z') {
        return kKeyboardPage | quint32(0x04 + keyId - 'a');
    }
    if (keyId >= '1' && keyId <= '9') {
        return kKeyboardPage | quint32(0x1e + keyId - '1');
    }
    // Zero comes after nine in the usage table ('9' is 0x26), so it cannot share the digit
    // formula.
    if (keyId == '0') {
        return kKeyboardPage | 0x27;
    }
    return std::nullopt;
}

qint64 integerOf(const nlohmann::json &value, const char *name) {
    if (!value.is_number_integer()) {
        throw HotkeyFormatError(std::string("The hotkey's \"") + name + "\" is not a whole number");
    }
    return value.get<qint64>();
}

} // namespace

quint32 TempStorageHotKey::physicalUsageCode() const {
    // An empty usageCode stays empty through the conversion, so a hotkey with neither kind of key
    // fails the check below.
    const std::optional<quint32> usage =
        keyId ? usageOfLogicalKey(*keyId) : std::optional<quint32>(usageCode);
    if (!usage || platform::GlobalHotkeys::xKeycodeOfUsage(*usage) == 0) {
        throw HotkeyFormatError("The hotkey names no known key");
    }
    return *usage;
}

QString TempStorageHotKey::toJson() const {
    nlohmann::ordered_json json;
    json["identifier"] = identifier.toStdString();
    nlohmann::ordered_json key = nlohmann::ordered_json::object();
    if (keyId) {
        key["keyId"] = *keyId;
    } else if (usageCode) {
        key["usageCode"] = *usageCode;
    }
    json["key"] = key;
    nlohmann::ordered_json modifierNames = nlohmann::ordered_json::array();
    for (const QString &modifier : modifiers) {
        modifierNames.push_back(modifier.toStdString());
    }
    json["modifiers"] = modifierNames;
    json["scope"] = scope.toStdString();
    return QString::fromStdString(json.dump());
}

TempStorageHotKey TempStorageHotKey::fromJson(const QString &text) {
    const std::string utf8 = text.toStdString();
    const nlohmann::json json = parseStoredJson(utf8);
    // The order matters: operator[] on a const object must not be given a missing name, so
    // contains runs first.
    if (!json.is_object() || !json.contains("key") || !json["key"].is_object()) {
        throw HotkeyFormatError("The stored hotkey is no hotkey object");
    }
    TempStorageHotKey hotkey;
    const auto identifier = json.find("identifier");
    // A newly made identifier exists just in the returned hotkey; nothing is written back to
    // storage here.
    hotkey.identifier = identifier != json.end() && identifier->is_string()
                            ? QString::fromStdString(identifier->get<std::string>())
                            : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const nlohmann::json &key = json["key"];
    // The presence of keyId decides: one that is not a whole number raises, even beside a good
    // usageCode.
    if (key.contains("keyId")) {
        hotkey.keyId = integerOf(key["keyId"], "keyId");
    } else if (key.contains("usageCode")) {
        hotkey.usageCode = integerOf(key["usageCode"], "usageCode");
    }
    const auto modifiers = json.find("modifiers");
    if (modifiers != json.end() && modifiers->is_array()) {
        for (const nlohmann::json &name : *modifiers) {
            if (name.is_string()) {
                hotkey.modifiers.append(QString::fromStdString(name.get<std::string>()));
            }
        }
    }
    const auto scope = json.find("scope");
    if (scope != json.end() && scope->is_string()) {
        hotkey.scope = QString::fromStdString(scope->get<std::string>());
    }
    // Called for its exception alone, so a key that cannot be resolved fails while reading and not
    // later at registration.
    hotkey.physicalUsageCode();
    return hotkey;
}

} // namespace quillmarsh
