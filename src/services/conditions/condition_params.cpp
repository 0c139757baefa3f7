/*
 * Turns condition values stored as text or JSON into typed ones and brings paths into a comparable
 * form. Input that does not fit comes back as an absent value, so callers have to handle that
 * case. The functions keep no state and can be called in any order.
 */
#include "services/conditions/condition_params.h"

#include "core/app_logger.h"
#include "core/bounded_json.h"
#include "platform/path_rules.h"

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
    // Numbers work through their JSON form: 1 becomes "1" and gives true, while 1.0 becomes "1.0"
    // and is absent. Null turns into an empty text, which matches neither list.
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
    // Tested before parsing, so an ordinary value such as "*.txt" does not leave a decoding error
    // in the log.
    if (!trimmed.startsWith(u'{') || !trimmed.endsWith(u'}')) {
        return std::nullopt;
    }
    std::string why;
    nlohmann::json decoded = parseStoredJson(trimmed.toStdString(), &why);
    if (decoded.is_discarded()) {
        AppLogger::debug(QStringLiteral("ConditionHelpers"),
                         QStringLiteral("解析条件参数失败: ") + QString::fromStdString(why));
        return std::nullopt;
    }
    return decoded;
}

namespace {

// True when normalising would not change the path: every test of every file passes here, and
// paths from the file system are nearly always in normal form already.
bool isNormal(QStringView path) {
    // The root is the one path that may end in a separator. An empty path counts as not normal and
    // is left to path_rules::normalize.
    if (path.isEmpty() || path == u"/") {
        return !path.isEmpty();
    }
    if (path.endsWith(path_rules::kSeparator)) {
        return false;
    }
    qsizetype start = path.startsWith(path_rules::kSeparator) ? 1 : 0;
    // Walks the segments between separators. For "/a//b" it takes "a" from 1 to 2, then starts at
    // 3, finds a separator right there and rejects the empty segment.
    while (start <= path.size()) {
        qsizetype end = path.indexOf(path_rules::kSeparator, start);
        if (end < 0) {
            end = path.size();
        }
        const QStringView segment = path.sliced(start, end - start);
        if (segment.isEmpty() || segment == u"." || segment == u"..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

QString normalizePathForMatch(const QString &path) {
    return isNormal(path) ? path : path_rules::normalize(path);
}

} // namespace quillmarsh
