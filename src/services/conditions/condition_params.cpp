#include "services/conditions/condition_params.h"

#include "core/path_rules.h"

namespace quillmarsh {

std::optional<QString> jsonValueText(const nlohmann::json &value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}

std::optional<bool> parseBool(const nlohmann::json &value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    const QString text = jsonValueText(value).value_or(QString()).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")) {
        return false;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> parseJsonParams(const std::optional<QString> &text) {
    const QString trimmed = text.value_or(QString()).trimmed();
    if (!trimmed.startsWith(u'{') || !trimmed.endsWith(u'}')) {
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(trimmed.toStdString());
    } catch (const nlohmann::json::exception &error) {
        return std::nullopt;
    }
}

QString normalizePathForMatch(const QString &path) { return path_rules::normalize(path); }

} // namespace quillmarsh
