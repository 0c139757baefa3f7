/*
 * Builds the services into owning pointers, joins them by reference and callback, and publishes
 * them through ServiceSlot. The monitor and the retry queue get the same callback into
 * RuleEngine::process, the scheduler one into executeFullScan. Later services borrow earlier ones,
 * so the members' declaration order matters too: destruction runs in its reverse.
 */
#include "app/composition_root.h"

#include "core/service_slot.h"
#include "data/repositories/intent_repository.h"
#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/actions/intent_recovery.h"
#include "services/actions/protection_gate.h"
#include "services/automation/monitor_service.h"
#include "services/automation/retry_queue_manager.h"
#include "services/automation/scheduler_service.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "services/recent_paths_service.h"

namespace quillmarsh {

namespace {

template <typename Service> void handOut(const std::unique_ptr<Service> &service, bool built) {
    ServiceSlot<Service>::set(built ? service.get() : nullptr);
}

} // namespace

CompositionRoot::CompositionRoot() {
    database_ = std::make_unique<DatabaseService>();
    database_->init();
    Store &store = database_->store();

    watchdog_ = std::make_unique<WatchdogService>(*database_);

    intents_ = std::make_unique<IntentRepository>(store);
    actionExecutor_ = std::make_unique<ActionExecutor>();
    const WatchdogProtection protection = protectionOf(*watchdog_);
    // The handlers get a bare pointer to the intent repository; intents_ is declared before
    // actionExecutor_, so it is destroyed after the executor.
    installBuiltInStepHandlers(*actionExecutor_, protection.allowed, intents_.get(), protection.stamp);

    ruleEngine_ = std::make_unique<RuleEngine>(store, *actionExecutor_, *watchdog_);

    RuleEngine &engine = *ruleEngine_;
    // Captures the engine itself by reference; the queue and the monitor are declared after
    // ruleEngine_, so they are gone before it is.
    const FileEventProcessor process = [&engine](QString path, RuleTriggerType trigger,
                                                 std::optional<QString> uid) {
        return engine.process(std::move(path), trigger, std::move(uid));
    };
    ActionExecutor &executor = *actionExecutor_;
    retryQueue_ = std::make_unique<RetryQueueManager>(
        store, process, [&executor](QString path) { return executor.isFileLocked(std::move(path)); });
    monitor_ = std::make_unique<MonitorService>(store, *watchdog_, process, retryQueue_.get());
    scheduler_ = std::make_unique<SchedulerService>(store, [&engine](Rule rule, std::optional<QString> uid) {
        return engine.executeFullScan(std::move(rule), std::move(uid));
    });
    // A user's cleared data takes the scheduled rules with it: their timers go too.
    SchedulerService &scheduler = *scheduler_;
    // The listener ignores which user was cleared and cancels all timers.
    database_->addUserDataClearedListener([&scheduler](const QString &) { scheduler.cancelAll(); });

    recentPaths_ = std::make_unique<RecentPathsService>(*database_);

    // Published last: when a constructor above throws, this class's destructor does not run, and
    // slots filled earlier would keep dangling pointers.
    handOutInstances(true);
}

// Empties the slots while the services still exist, since members are destroyed only after this
// body.
CompositionRoot::~CompositionRoot() {
    handOutInstances(false);
}

// intents_ gets no slot; it is reached through the step handlers.
void CompositionRoot::handOutInstances(bool built) {
    handOut(database_, built);
    handOut(watchdog_, built);
    handOut(actionExecutor_, built);
    handOut(ruleEngine_, built);
    handOut(retryQueue_, built);
    handOut(monitor_, built);
    handOut(scheduler_, built);
    handOut(recentPaths_, built);
}

void CompositionRoot::start(RunMode mode) {
    if (mode != RunMode::window) {
        return;
    }
    IntentRecovery(database_->store()).settleOpenIntents();
    ruleEngine_->startCleanupTimer();
    actionExecutor_->startFingerprintCleanupTimer();
}

} // namespace quillmarsh
