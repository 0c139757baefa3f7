#pragma once

#include <QString>

#include <zip.h>

namespace quillmarsh::platform {

// libzip's text of an error, with a system error's part in the system's untranslated wording
// (libzip asks strerror, which follows the user's language).
QString zipErrorText(zip_error_t *error);

} // namespace quillmarsh::platform
