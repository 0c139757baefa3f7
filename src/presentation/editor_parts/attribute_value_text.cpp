/*
 * Picks one quoted field out of an attribute value by pattern, and writes the readOnly and hidden
 * pair.
 */
#include "presentation/editor_parts/attribute_value_text.h"

#include <QRegularExpression>

namespace quillmarsh::attribute_value_text {

std::optional<QString> read(const QString &value, const QString &key) {
    // The key is escaped to match literally. An empty text between the quotes still matches, so it
    // differs from a missing key.
    const QRegularExpression pattern(QStringLiteral("\"%1\"\\s*:\\s*\"([^\"]*)\"").arg(QRegularExpression::escape(key)));
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

QString write(const QString &readOnly, const QString &hidden) {
    return QStringLiteral("{\"readOnly\":\"%1\",\"hidden\":\"%2\"}").arg(readOnly, hidden);
}

} // namespace quillmarsh::attribute_value_text
