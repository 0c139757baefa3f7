/*
 * Drops surrounding whitespace from a typed path, unless the text exactly as typed names an
 * existing entry.
 */
#include "platform/typed_path.h"

#include "platform/file_identity.h"

namespace quillmarsh::platform {

QString typedPath(const QString &text) {
    QString trimmed = text.trimmed();
    if (trimmed.size() == text.size() || FileIdentity::entryOf(text).kind != PathEntry::Kind::missing) {
        return text;
    }
    return trimmed;
}

} // namespace quillmarsh::platform
