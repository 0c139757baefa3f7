/*
 * Builds a working file-sorting pipeline in a temporary folder, with helpers to wait for it and to
 * sum up timings. A file that appears in a watched folder makes the monitor call the engine's
 * process(), the rule's move goes through the executor, and the move step asks the watchdog before
 * the file may leave for the sorted folder. Events and timers need a running event loop, so a
 * caller drops files in and then waits in runLoopUntil().
 */
#pragma once

// Shared set-up of the folder monitor programs: a real store, protection check, rule engine with
// the move step, and a monitor watching folders with a rule that moves every file out of them.

#include "qt_application.h"

#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/actions/move_handler_mixin.h"
#include "services/automation/monitor_service.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quillmarsh::bench {

// Runs the event loop until done() holds (asked every checkMs) or the time is up; answers whether
// done() held.
template <typename F> bool runLoopUntil(F done, int timeoutMs, int checkMs = 10) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool held = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        held = done();
        // done() is asked before the clock is read, so success on the last tick still counts. With
        // 100 ms allowed, a tick at exactly 100 goes on and the next one ends the wait.
        if (held || clock.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    check.start(checkMs);
    loop.exec();
    return held;
}

// Takes a copy, so sorting leaves the caller's order alone. p runs from 0 to 1 and the index is
// cut down, not interpolated: 10 values at 0.95 give 8.55, so values[8], the ninth smallest.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// Its callbacks hold this, so an instance must stay at its address. It also sets the environment
// and current user of the whole process, which a second instance would redirect.
class MonitorBench {
public:
    explicit MonitorBench(int folderCount, MonitorSettings settings = {}) {
        application();
        qputenv("LOCALAPPDATA", root_.path().toUtf8());
        qputenv("HOME", root_.path().toUtf8());
        db_.init();
        UserContext::instance().setCurrentUid(QStringLiteral("bench"));
        watchdog_ = std::make_unique<WatchdogService>(db_);
        executor_.addHandlerGroup(
            std::make_unique<MoveHandlerMixin>(executor_, [this](QString path) -> QCoro::Task<bool> {
                // Loading is awaited first, so even the first file moved is judged after the rules
                // are in.
                co_await watchdog_->ensureLoaded();
                co_return watchdog_->check(path).allowed;
            }));
        engine_ = std::make_unique<RuleEngine>(db_.store(), executor_, *watchdog_);
        engine_->activate();
        // Beside the inboxes, not inside one, so a moved file does not land in a watched folder
        // and trigger the rule again.
        sorted_ = root_.filePath(QStringLiteral("sorted"));
        QDir().mkpath(sorted_);
        Rule rule;
        rule.uuid = QStringLiteral("mover");
        rule.name = rule.uuid;
        rule.uid = QStringLiteral("bench");
        rule.triggers = {RuleTriggerType::onCreated, RuleTriggerType::onModified};
        for (int i = 0; i < folderCount; ++i) {
            folders_ << root_.filePath(QStringLiteral("inbox%1").arg(i));
            QDir().mkpath(folders_.last());
        }
        rule.sourceDirs = folders_;
        rule.actions = {ActionItem{}};
        rule.actions[0].type = ActionType::moveFile;
        rule.actions[0].destination = sorted_;
        // Saved under the current user's uid and before the monitor's init(), so the rule and its
        // folders already exist when watching starts.
        RuleRepository(db_.store()).saveRule(rule);
        rule_ = rule;
        monitor_ = std::make_unique<MonitorService>(
            db_.store(), *watchdog_,
            [this](QString path, RuleTriggerType trigger, std::optional<QString> uid) {
                return engine_->process(std::move(path), trigger, std::move(uid));
            },
            nullptr, settings);
        QCoro::waitFor(monitor_->init());
        runLoopUntil([this] { return monitor_->watchedFolders().size() == folders_.size(); }, 10000);
    }

    const QStringList &folders() const { return folders_; }
    const QString &sorted() const { return sorted_; }
    MonitorService &monitor() { return *monitor_; }
    RuleEngine &engine() { return *engine_; }
    // The rule that moves every file out of the watched folders.
    const Rule &rule() const { return rule_; }
    // A new folder beside the watched ones, outside the monitor's sight.
    QString newFolder(const QString &name) const {
        const QString folder = root_.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

private:
    // Members are destroyed in reverse order: the monitor goes before the engine it calls, the
    // engine before the executor and watchdog it refers to, and the folder last, after the store
    // inside it.
    QTemporaryDir root_;
    DatabaseService db_;
    std::unique_ptr<WatchdogService> watchdog_;
    ActionExecutor executor_;
    std::unique_ptr<RuleEngine> engine_;
    std::unique_ptr<MonitorService> monitor_;
    QStringList folders_;
    QString sorted_;
    Rule rule_;
};

} // namespace quillmarsh::bench
