/*
 * Normalises typed extensions and filters out known ones; callers run parse() first, because
 * newEntries() compares exactly and relies on equal case and a leading dot.
 */
#include "presentation/file_type_group_editor/extension_input.h"

#include <QRegularExpression>

namespace quillmarsh::extension_input {

// "JPG, .png" gives ".jpg" and ".png".
QStringList parse(const QString &input) {
    static const QRegularExpression separators(QStringLiteral("[,\\x{FF0C}\\s]+"));
    QStringList extensions;
    for (const QString &piece : input.split(separators, Qt::SkipEmptyParts)) {
        const QString extension = piece.trimmed().toLower();
        if (!extension.isEmpty()) {
            extensions.append(extension.startsWith(u'.') ? extension : u'.' + extension);
        }
    }
    return extensions;
}

QStringList newEntries(const QStringList &list, const QStringList &candidates) {
    QStringList fresh;
    for (const QString &extension : candidates) {
        // Checking fresh as well removes repeats among the candidates: ".a", ".b", ".b" against a
        // list holding ".a" gives just ".b".
        if (!list.contains(extension) && !fresh.contains(extension)) {
            fresh.append(extension);
        }
    }
    return fresh;
}

} // namespace quillmarsh::extension_input
