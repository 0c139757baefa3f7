#pragma once

#include <QString>

namespace quillmarsh::platform {

// The login name from the environment: USERNAME, else USER, else "unknown".
// A variable that is set but empty counts as missing.
QString userName();

} // namespace quillmarsh::platform
