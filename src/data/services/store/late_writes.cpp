/*
 * Drains a queue of writes from a repeating timer: adding a write starts the timer, each tick
 * works from the front, and an emptied queue stops it.
 */
#include "data/services/store/late_writes.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "data/services/store/database_error.h"

#include <QDebug>

#include <utility>

namespace quillmarsh {

LateWrites::LateWrites() {
    retry_.setInterval(kRetry);
    retry_.callOnTimeout([this] { retry(); });
}

void LateWrites::add(Write write) {
    waiting_.push_back(std::move(write));
    retry_.start();
}

namespace {

const QString kTag = QStringLiteral("LateWrites");

// A busy store or a full disk refuses every write for now, and may take them all later.
bool refusedForNow(const std::exception_ptr &error) {
    try {
        // StoreBusyError derives from DatabaseError, so its handler has to come first; the other
        // would judge it by its result code alone.
        std::rethrow_exception(error);
    } catch (const StoreBusyError &) {
        return true;
    } catch (const DatabaseError &databaseError) {
        return databaseError.isDiskFull();
    } catch (...) {
        return false;
    }
}

void warnSetAside(const QString &cause) {
    const QString line = QStringLiteral("A late write the store refuses is set aside: ") + cause;
    if (AppLogger *logger = AppLogger::instance()) {
        logger->warn(kTag, line);
    } else {
        qWarning().noquote() << QStringLiteral("[%1] %2").arg(kTag, line);
    }
}

} // namespace

void LateWrites::retry() noexcept {
    while (!waiting_.empty()) {
        try {
            // The write stays in the queue while it runs, and add() may be called from inside it:
            // growing a deque at its end leaves references to its elements valid.
            waiting_.front()();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (refusedForNow(error)) {
                AppLogger::debug(kTag, QStringLiteral("Still refused by the store: ") + errorText(error));
                // The refused write keeps its place at the front and the timer runs on, so the
                // next round begins with it.
                return;
            }
            warnSetAside(errorText(error));
        }
        waiting_.pop_front();
    }
    retry_.stop();
}

} // namespace quillmarsh
