#pragma once

#include <QString>

namespace quillmarsh::platform {

// The system's description of an error number in its own, untranslated wording ("No such file
// or directory"), whatever the user's language: stored records are matched against it later.
QString errorDescription(int errorNumber);

} // namespace quillmarsh::platform
