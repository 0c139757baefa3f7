#pragma once

#include <QString>

namespace quillmarsh::platform {

// The operating system's locale name, e.g. "zh_CN" or "en_US".
QString osLocaleName();

} // namespace quillmarsh::platform
