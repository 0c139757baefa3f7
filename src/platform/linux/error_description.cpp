#include "platform/error_description.h"

#include <cstring>

namespace quillmarsh::platform {

QString errorDescription(int errorNumber) {
    const char *description = strerrordesc_np(errorNumber);
    return description ? QString::fromUtf8(description) : QStringLiteral("Unknown error %1").arg(errorNumber);
}

} // namespace quillmarsh::platform
