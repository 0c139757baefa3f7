#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillmarsh {

// Runs blocking work (zipping, extracting, walking big trees) on the thread pool and awaits it,
// so the event loop keeps running. An exception thrown by the work is rethrown here unchanged
// (QtConcurrent alone would wrap it and lose its type and message).
template <typename Work> auto runOffLoop(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Result>) {
        std::exception_ptr error = co_await QtConcurrent::run([work = std::move(work)]() -> std::exception_ptr {
            try {
                work();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        using Outcome = std::variant<Result, std::exception_ptr>;
        Outcome outcome = co_await QtConcurrent::run([work = std::move(work)]() -> Outcome {
            try {
                return Outcome(std::in_place_index<0>, work());
            } catch (...) {
                return Outcome(std::in_place_index<1>, std::current_exception());
            }
        });
        if (outcome.index() == 1) {
            std::rethrow_exception(std::get<1>(outcome));
        }
        co_return std::move(std::get<0>(outcome));
    }
}

} // namespace quillmarsh
