#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace quillmarsh {

// Compact JSON text of a map or list as the wizard stores it.
QString compactJson(const QVariantMap &map);
QString compactJson(const QVariantList &list);
// The JSON object or list of a text; none when the text is not JSON of that shape.
std::optional<QVariantMap> jsonObjectOf(const QString &text);
std::optional<QVariantList> jsonListOf(const QString &text);
// A value's text form: none for a missing or null value, a text as it is, a boolean or number
// as its JSON text.
std::optional<QString> variantText(const QVariant &value);
// True exactly for the boolean true.
bool isBooleanTrue(const QVariant &value);

} // namespace quillmarsh
