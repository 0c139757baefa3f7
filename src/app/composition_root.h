#pragma once

#include <memory>

namespace quillmarsh {

class ActionExecutor;
class DatabaseService;
class IntentRepository;
class MonitorService;
class RecentPathsService;
class RetryQueueManager;
class RuleEngine;
class SchedulerService;
class WatchdogService;

// How the program runs. The command-line mode builds no composition at all: it only sends a
// request to the running program.
enum class RunMode { window, commandLine };

// The one place that builds the program's services, in the order they stand on each other:
// store, protection check, action executor with its step groups, rule engine, then the retry
// queue, monitor and scheduler. Each service's instance() hands out what this root built, for as
// long as the root lives. Building starts nothing: no timer, watcher or queue runs before start().
class CompositionRoot {
public:
    // Opens the database first; when that fails it throws and nothing else is built.
    CompositionRoot();
    ~CompositionRoot();
    CompositionRoot(const CompositionRoot &) = delete;
    CompositionRoot &operator=(const CompositionRoot &) = delete;

    // Window mode first settles the file operations a previous run left cut short (its warning
    // lines name them), then starts the clean-up timers of the rule engine and the action executor. The
    // monitor (with the retry queue) and the scheduler start later, at a user's sign-in, through
    // their init(). Any other mode starts nothing.
    void start(RunMode mode);

    DatabaseService &database() { return *database_; }
    WatchdogService &watchdog() { return *watchdog_; }
    ActionExecutor &actionExecutor() { return *actionExecutor_; }
    RuleEngine &ruleEngine() { return *ruleEngine_; }
    RetryQueueManager &retryQueue() { return *retryQueue_; }
    MonitorService &monitor() { return *monitor_; }
    SchedulerService &scheduler() { return *scheduler_; }
    RecentPathsService &recentPaths() { return *recentPaths_; }

private:
    void handOutInstances(bool built);

    std::unique_ptr<DatabaseService> database_;
    std::unique_ptr<WatchdogService> watchdog_;
    std::unique_ptr<IntentRepository> intents_;
    std::unique_ptr<ActionExecutor> actionExecutor_;
    std::unique_ptr<RuleEngine> ruleEngine_;
    std::unique_ptr<RetryQueueManager> retryQueue_;
    std::unique_ptr<MonitorService> monitor_;
    std::unique_ptr<SchedulerService> scheduler_;
    std::unique_ptr<RecentPathsService> recentPaths_;
};

} // namespace quillmarsh
