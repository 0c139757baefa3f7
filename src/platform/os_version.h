#pragma once

#include <QString>

namespace quillmarsh::platform {

// A readable version text of the operating system, e.g. "Debian GNU/Linux 12 (bookworm)".
QString osVersionText();

} // namespace quillmarsh::platform
