#include "core/detached_task.h"

#include "core/app_logger.h"
#include "core/secret_sanitizer.h"

#include <QDebug>

namespace quillmarsh {

void logDetachedTaskFailure(const QString &tag, const QString &error) {
    const QString line = QStringLiteral("A background task failed: ") + error;
    if (AppLogger *logger = AppLogger::instance()) {
        logger->warn(tag, line);
        return;
    }
    qWarning().noquote() << QStringLiteral("[%1] %2").arg(tag, SecretSanitizer::sanitize(line));
}

} // namespace quillmarsh
