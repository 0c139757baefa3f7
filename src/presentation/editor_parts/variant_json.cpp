/*
 * Converts between Qt variants and JSON text through QJsonDocument. The parsing functions return
 * an empty optional for unfit text, so a caller can tell it from an empty object or list.
 */
#include "presentation/editor_parts/variant_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillmarsh {

QString compactJson(const QVariantMap &map) {
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

QString compactJson(const QVariantList &list) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(list)).toJson(QJsonDocument::Compact));
}

std::optional<QVariantMap> jsonObjectOf(const QString &text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // A failed parse leaves a null document, which is not an object either, so broken JSON and the
    // wrong shape share this exit: "[1]" gives none, "{}" an empty map.
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

std::optional<QVariantList> jsonListOf(const QString &text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) {
        return std::nullopt;
    }
    return document.array().toVariantList();
}

std::optional<QString> variantText(const QVariant &value) {
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    // Maps and lists need the JSON form because toString on a map gives an empty text. A number
    // such as 7 passes both checks below and becomes "7".
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject()) {
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    }
    if (json.isArray()) {
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    }
    return value.toString();
}

bool isBooleanTrue(const QVariant &value) {
    // The type is checked because toBool alone is also true for the number 1 or the text "yes".
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace quillmarsh
