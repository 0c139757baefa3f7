#pragma once

#include "core/error_text.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

namespace quillmarsh {

// Writes a warning under the tag that a task nobody awaits failed with the given error text.
void logDetachedTaskFailure(const QString &tag, const QString &error);

namespace detail {

template <typename T> QCoro::Task<void> awaitLogged(QString tag, QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        logDetachedTaskFailure(tag, error);
    }
}

} // namespace detail

// Starts a task that nobody awaits (it runs on by itself after this returns). An exception
// escaping it is logged under the tag instead of being dropped silently.
template <typename T> void startDetached(const QString &tag, QCoro::Task<T> task) {
    [[maybe_unused]] auto running = detail::awaitLogged(tag, std::move(task));
}

} // namespace quillmarsh
