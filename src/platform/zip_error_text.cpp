/*
 * Replaces the localized tail of a libzip system error with errorDescription's wording and passes
 * other errors through.
 */
#include "platform/zip_error_text.h"

#include "platform/error_description.h"

#include <cstring>

namespace quillmarsh::platform {

QString zipErrorText(zip_error_t *error) {
    const QString text = QString::fromUtf8(zip_error_strerror(error));
    if (zip_error_system_type(error) != ZIP_ET_SYS) {
        return text;
    }
    const int systemError = zip_error_code_system(error);
    const QString translated = QString::fromLocal8Bit(std::strerror(systemError));
    // Text that does not end in strerror's wording is returned whole, since cutting by length
    // would remove other characters.
    if (!text.endsWith(translated)) {
        return text;
    }
    return text.left(text.size() - translated.size()) + errorDescription(systemError);
}

} // namespace quillmarsh::platform
