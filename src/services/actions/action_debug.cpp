#include "services/actions/action_debug.h"

#include <QDebug>

namespace quillmarsh {

void actionDebug(const char *tag, const QString &line) { qDebug().noquote() << "[" << tag << "]" << line; }

void actionWarning(const char *tag, const QString &line) {
    qWarning().noquote() << "[" << tag << "]" << line;
}

} // namespace quillmarsh
