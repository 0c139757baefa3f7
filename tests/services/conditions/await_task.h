#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace quillmarsh::test {

// Runs a task to its end on a nested event loop and gives its value, rethrowing its error.
// (QCoro::waitFor needs a default-constructible value and would leave the loop running on error.)
template <typename T> T awaitTask(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    const auto run = [](QCoro::Task<T> &t, std::optional<T> &out, std::exception_ptr &failure) -> QCoro::Task<> {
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

} // namespace quillmarsh::test
