/*
 * Writes tagged log lines: debug lines go to the application logger, while warnings pass the
 * secret sanitizer here and then go to Qt's warning stream.
 */
#include "services/actions/action_debug.h"

#include "core/app_logger.h"
#include "core/secret_sanitizer.h"

#include <QDebug>

namespace quillmarsh {

void actionDebug(const char *tag, const QString &line) {
    AppLogger::debug(QString::fromLatin1(tag), line);
}

void actionWarning(const char *tag, const QString &line) {
    qWarning().noquote() << QStringLiteral("[%1] %2").arg(QString::fromLatin1(tag),
                                                          SecretSanitizer::sanitize(line));
}

} // namespace quillmarsh
