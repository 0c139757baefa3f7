/*
 * Reads typed values out of decoded JSON and raises ApiDecodeError with the key's name when the
 * shape is wrong. The readers of single values go through find(), which treats null like a missing
 * key, and then through typed(), which checks the JSON type before the conversion. The required
 * readers build on the optional ones and add the check for absence. Nothing is kept between calls.
 */
#include "data/services/api/api_json.h"

namespace quillmarsh::api_json {

namespace {

// Being noreturn, it tells the compiler that the dereference after a failed check is never
// reached.
[[noreturn]] void fail(const QString &message) {
    throw ApiDecodeError(message);
}

QString keyName(const char *key) {
    return QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"');
}

// Hands back the same reference, so check and conversion fit in one expression. A number under
// deviceId gives: "deviceId" must be a text.
const Json &typed(const Json &value, bool ok, const char *key, const char *type) {
    if (!ok) {
        fail(QStringLiteral("%1 must be %2").arg(keyName(key), QLatin1String(type)));
    }
    return value;
}

} // namespace

const Json &requireObject(const Json &value, const char *what) {
    if (!value.is_object()) {
        fail(QStringLiteral("%1 must be a JSON object").arg(QLatin1String(what)));
    }
    return value;
}

// An empty list passes; one element that is no object rejects the whole list.
const Json &requireListOfObjects(const Json &value, const char *what) {
    if (!value.is_array()) {
        fail(QStringLiteral("%1 must be a JSON list").arg(QLatin1String(what)));
    }
    for (const Json &element : value) {
        requireObject(element, what);
    }
    return value;
}

// The pointer leads into the given object and is valid only as long as that object lives
// unchanged.
const Json *find(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// An empty text counts as present and is returned; only absence or null raises here.
QString requiredText(const Json &object, const char *key) {
    const std::optional<QString> text = optionalText(object, key);
    if (!text) {
        fail(QStringLiteral("%1 is required").arg(keyName(key)));
    }
    return *text;
}

std::optional<QString> optionalText(const Json &object, const char *key) {
    const Json *value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    return QString::fromStdString(typed(*value, value->is_string(), key, "a text").get<std::string>());
}

std::optional<bool> optionalBool(const Json &object, const char *key) {
    const Json *value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    return typed(*value, value->is_boolean(), key, "a boolean").get<bool>();
}

std::optional<qint64> optionalWholeNumber(const Json &object, const char *key) {
    const Json *value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    typed(*value, value->is_number(), key, "a number");
    // Integers are read directly because a double is exact only up to 2^53. Fractions are cut
    // towards zero: 3.9 gives 3 and -3.9 gives -3.
    return value->is_number_integer() ? value->get<qint64>() : static_cast<qint64>(value->get<double>());
}

std::optional<qint64> optionalInteger(const Json &object, const char *key) {
    const Json *value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    // The test is on how the number was written: 3 passes, while 3.0 is parsed as floating point
    // and raises.
    return typed(*value, value->is_number_integer(), key, "a whole number").get<qint64>();
}

qint64 requiredInteger(const Json &object, const char *key) {
    const std::optional<qint64> number = optionalInteger(object, key);
    if (!number) {
        fail(QStringLiteral("%1 is required").arg(keyName(key)));
    }
    return *number;
}

// A present but empty list gives an empty list, which callers can tell from the nullopt of an
// absent one.
std::optional<QStringList> optionalTextList(const Json &object, const char *key) {
    const Json *value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    typed(*value, value->is_array(), key, "a list of texts");
    QStringList texts;
    for (const Json &element : *value) {
        typed(element, element.is_string(), key, "a list of texts");
        texts.append(QString::fromStdString(element.get<std::string>()));
    }
    return texts;
}

DateTime strictDate(const Json &object, const char *key) {
    const QString text = requiredText(object, key);
    DateTime parsed;
    if (!DateTime::parseIso8601(text, parsed)) {
        fail(QStringLiteral("%1 is not an ISO-8601 date: %2").arg(keyName(key), text));
    }
    return parsed;
}

// Lenient about the text's content only: a number under the key still raises, through
// optionalText().
std::optional<DateTime> lenientDate(const Json &object, const char *key) {
    const std::optional<QString> text = optionalText(object, key);
    DateTime parsed;
    if (!text || !DateTime::parseIso8601(*text, parsed)) {
        return std::nullopt;
    }
    return parsed;
}

} // namespace quillmarsh::api_json
