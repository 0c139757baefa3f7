#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoreApplication>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace quillmarsh::test {

// Awaits a task and rethrows what it threw. QCoro::waitFor (0.8) never returns when the task
// throws after it was suspended, so tests of failing coroutines use this.
template <typename T> T awaitTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    bool done = false;
    auto driver = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = driver();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

// Runs /usr/bin/7zz with the arguments in the working folder and answers its exit code.
int runSevenZip(const QStringList &arguments, const QString &workingFolder);

// Sets a file's modification time (seconds since the epoch); throws when that fails.
void setModified(const QString &path, qint64 secondsSinceEpoch);

} // namespace quillmarsh::test
