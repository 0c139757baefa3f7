#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillmarsh {

namespace off_loop_detail {

template <typename Result> using Outcome = std::variant<Result, std::exception_ptr>;

// Runs work on the thread pool; whatever it throws comes back as the exception_ptr alternative.
// A plain function, not a coroutine: GCC 12 mishandles closures built inside a co_await.
template <typename Work> auto start(Work work) {
    using Result = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Result>) {
        return QtConcurrent::run([work = std::move(work)]() -> std::exception_ptr {
            try {
                work();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
    } else {
        return QtConcurrent::run([work = std::move(work)]() -> Outcome<Result> {
            try {
                return Outcome<Result>(std::in_place_index<0>, work());
            } catch (...) {
                return Outcome<Result>(std::in_place_index<1>, std::current_exception());
            }
        });
    }
}

} // namespace off_loop_detail

// Runs blocking work (zipping, extracting, walking big trees) on the thread pool and awaits it,
// so the event loop keeps running. An exception thrown by the work is rethrown here unchanged
// (QtConcurrent alone would wrap it and lose its type and message).
template <typename Work> auto runOffLoop(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    auto future = off_loop_detail::start(std::move(work));
    auto outcome = co_await future;
    if constexpr (std::is_void_v<Result>) {
        if (outcome) {
            std::rethrow_exception(outcome);
        }
    } else {
        if (outcome.index() == 1) {
            std::rethrow_exception(std::get<1>(outcome));
        }
        co_return std::move(std::get<0>(outcome));
    }
}

} // namespace quillmarsh
