#pragma once

#include <QString>

namespace quillmarsh {

// One line of the developer log under a class tag ("ActionExecutor", "ActionUtils").
void actionDebug(const char *tag, const QString &line);
// The same at warning level.
void actionWarning(const char *tag, const QString &line);

} // namespace quillmarsh
