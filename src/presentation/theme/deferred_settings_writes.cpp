/*
 * Queues settings writes by key and runs them as one batch, from a zero-delay timer or a direct
 * sync(). An entry in pending_ means a timer is already due.
 */
#include "presentation/theme/deferred_settings_writes.h"

#include "core/app_logger.h"
#include "core/error_text.h"

#include <QTimer>

namespace quillmarsh {

DeferredSettingsWrites::DeferredSettingsWrites(QObject *parent) : QObject(parent) {}

DeferredSettingsWrites::~DeferredSettingsWrites() {
    // The members outlive this body, so store_ still exists for the last writes.
    sync();
}

void DeferredSettingsWrites::attach(std::unique_ptr<SettingsStore> store) {
    store_ = std::move(store);
}

void DeferredSettingsWrites::write(const QString &key, Write write) {
    if (!store_) {
        return;
    }
    for (auto &entry : pending_) {
        if (entry.first == key) {
            // The newer write keeps the old one's place in the queue.
            entry.second = std::move(write);
            return;
        }
    }
    pending_.append({key, std::move(write)});
    schedule();
}

void DeferredSettingsWrites::schedule() {
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] { sync(); });
}

void DeferredSettingsWrites::sync() {
    scheduled_ = false;
    // The queue is emptied first, so a write queued from inside a write lands in a fresh list with
    // its own timer instead of changing the list being walked.
    const QList<QPair<QString, Write>> writes = std::exchange(pending_, {});
    for (const auto &[key, write] : writes) {
        try {
            write(*store_);
        } catch (const std::exception &failure) {
            if (AppLogger *logger = AppLogger::instance()) {
                logger->warn(QStringLiteral("ThemeManager"),
                             QStringLiteral("设置写入失败 %1: %2").arg(key, errorText(failure)));
            }
        }
    }
}

} // namespace quillmarsh
