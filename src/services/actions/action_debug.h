#pragma once

#include "core/app_logger.h"

#include <QString>

#include <type_traits>
#include <utility>

namespace quillmarsh {

// One line of the developer log under a class tag ("ActionExecutor", "ActionUtils").
void actionDebug(const char *tag, const QString &line);
// The same for a line that is only built when step lines are written.
template <typename MakeLine>
requires std::is_invocable_r_v<QString, MakeLine>
void actionDebug(const char *tag, MakeLine &&makeLine) {
    if (AppLogger::debugEnabled()) {
        actionDebug(tag, std::forward<MakeLine>(makeLine)());
    }
}
// The same at warning level.
void actionWarning(const char *tag, const QString &line);

} // namespace quillmarsh
