#pragma once

#include "core/error_text.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <source_location>
#include <utility>

namespace quillmarsh {

// Writes a warning under the tag that a task nobody awaits failed with the given error text,
// and hands the error to the crash reporter (layer "platform") when one is registered; the
// stack text names the place that started the task. The program goes on.
void logDetachedTaskFailure(const QString &tag, const QString &error,
                            const std::source_location &startedAt = std::source_location::current());

namespace detail {

template <typename T>
QCoro::Task<void> awaitLogged(QString tag, QCoro::Task<T> task, std::source_location startedAt) {
    try {
        co_await std::move(task);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        logDetachedTaskFailure(tag, error, startedAt);
    }
}

} // namespace detail

// Starts a task that nobody awaits (it runs on by itself after this returns). An exception
// escaping it is logged under the tag and reported instead of being dropped silently.
template <typename T>
void startDetached(const QString &tag, QCoro::Task<T> task,
                   std::source_location startedAt = std::source_location::current()) {
    [[maybe_unused]] auto running = detail::awaitLogged(tag, std::move(task), startedAt);
}

} // namespace quillmarsh
