#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillmarsh::test {

// Runs a task to its end on a nested event loop and gives its value, rethrowing its error.
// QCoro::waitFor would leave the loop running forever when the task throws, and needs a
// default-constructible value.
template <typename T> T awaitTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        const auto run = [](QCoro::Task<> &t, std::exception_ptr &failure) -> QCoro::Task<> {
            try {
                co_await t;
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(run(task, error));
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> value;
        const auto run = [](QCoro::Task<T> &t, std::optional<T> &out,
                            std::exception_ptr &failure) -> QCoro::Task<> {
            try {
                out.emplace(co_await t);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(run(task, value, error));
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*value);
    }
}

// Lets the event loop run until the condition holds, for at most ten seconds; answers whether it
// holds.
inline bool eventsUntil(const std::function<bool()> &condition) {
    const QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

} // namespace quillmarsh::test
