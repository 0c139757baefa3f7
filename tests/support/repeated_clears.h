#pragma once

#include "data/services/database_service.h"
#include "support/await_task.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <optional>
#include <utility>

namespace quillmarsh::test {

// Sign-outs that remove a user's data, one after another from the moment they start until they
// are stopped. The start is posted to the event loop, as the window posts a sign-out, so the
// clears run wherever the code under test next lets the loop run.
class RepeatedClears {
public:
    RepeatedClears(DatabaseService &db, QString uid) : db_(db), uid_(std::move(uid)) {}

    // Starts at the loop's next turn; later calls change nothing.
    void startSoon() {
        if (!requested_) {
            requested_ = true;
            QTimer::singleShot(0, &posting_, [this] { running_.emplace(clearUntilStopped()); });
        }
    }

    // Lets the clear under way end, stops, and answers how many clears were done; raises the
    // error of a clear that failed.
    int stop() {
        stopped_ = true;
        if (running_) {
            awaitTask(std::move(*running_));
            running_.reset();
        }
        return done_;
    }

private:
    QCoro::Task<> clearUntilStopped() {
        while (!stopped_) {
            co_await db_.clearUserData(uid_);
            ++done_;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
    }

    DatabaseService &db_;
    const QString uid_;
    bool requested_ = false;
    bool stopped_ = false;
    int done_ = 0;
    std::optional<QCoro::Task<>> running_;
    // Last, so a start still posted goes with it.
    QObject posting_;
};

} // namespace quillmarsh::test
