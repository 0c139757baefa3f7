// The tool layer's preview of every file of a folder against the engine's dry run of the same
// rule over the same files, both over a real store: a copy into a folder that already holds half
// of the names (strategy rename), then a rename by template.
#include "ratio_report.h"

#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/automation/monitor_service.h"
#include "services/automation/scheduler_service.h"
#include "services/engine/rule_engine.h"
#include "services/engine/rule_file_listing.h"
#include "services/protection/watchdog_service.h"
#include "services/recent_paths_service.h"
#include "services/tools/event_hub.h"
#include "services/tools/execution_task_service.h"
#include "services/tools/safety_policy_engine.h"
#include "services/tools/tool_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace quillmarsh {
namespace {

// Times two ways of working out what one stored rule would do to a folder of files, calling either
// the tool service or the rule engine once per file and waiting for each answer. Both benchmarks
// share one lazily built set of services, so they see the same store, rule and files. The store is
// opened first, then the services are built over it, and last the files and the rule are made.
// None of this setup falls inside a timed loop.
constexpr int kFileCount = 10000;
const QString kUser = QStringLiteral("bench");

// Stands in for the monitor's event callback: it finishes at once, so an event passed to it runs
// no rule during the timing.
QCoro::Task<void> noEvent(QString, RuleTriggerType, std::optional<QString>) {
    co_return;
}

QCoro::Task<FullScanResult> noScan(Rule, std::optional<QString>) {
    co_return FullScanResult{};
}

// The store in the temporary data folder, open before the services over it are built.
DatabaseService &openStore(const QTemporaryDir &root, DatabaseService &db) {
    // The variable is set before init() so that the store can open under the temporary folder.
    qputenv("LOCALAPPDATA", root.filePath(QStringLiteral("appdata")).toUtf8());
    QDir().mkpath(root.filePath(QStringLiteral("appdata")));
    UserContext::instance().setCurrentUid(kUser);
    db.init();
    return db;
}

// The program's services over a store in a temporary data folder, and the folder of files.
struct Services {
    Services() {
        installBuiltInStepHandlers(executor);
        fill();
        rule = saveRule();
    }

    void fill() {
        QDir().mkpath(in);
        QDir().mkpath(out);
        // Even numbers exist in both folders, odd ones just in the source: f0.txt meets a taken
        // name in out, f1.txt does not. That makes 5,000 conflicts in 10,000 files.
        for (int i = 0; i < kFileCount; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i);
            QFile(in + u'/' + name).open(QIODevice::WriteOnly);
            if (i % 2 == 0) {
                QFile(out + u'/' + name).open(QIODevice::WriteOnly);
            }
        }
    }

    Rule saveRule() {
        Rule saved;
        saved.uuid = QStringLiteral("copy-then-rename");
        saved.name = saved.uuid;
        // The same user is set as current in openStore and passed in the dry run's options; keep
        // the three alike.
        saved.uid = kUser;
        saved.sourceDirs = {in};
        ActionItem copy;
        copy.type = ActionType::copyFile;
        copy.destination = out;
        copy.conflictStrategy = ConflictResolution::rename;
        ActionItem rename;
        rename.type = ActionType::renameFile;
        rename.renameTemplate = QStringLiteral("{FileName}_{Date}");
        saved.actions = {copy, rename};
        RuleRepository(db.store()).saveRule(saved);
        return saved;
    }

    QStringList files() { return QCoro::waitFor(listRuleFiles(in, true)); }

    // Members are built in this order and destroyed in reverse, so the order matters: the paths
    // need root, db opens store, and the services below take db or those built before them.
    QTemporaryDir root;
    QString in = root.filePath(QStringLiteral("in"));
    QString out = root.filePath(QStringLiteral("out"));
    DatabaseService store;
    DatabaseService &db = openStore(root, store);
    WatchdogService watchdog{db};
    ActionExecutor executor;
    RuleEngine engine{db.store(), executor, watchdog};
    MonitorService monitor{db.store(), watchdog, noEvent};
    SchedulerService scheduler{db.store(), noScan};
    RecentPathsService recentPaths{db};
    EventHub events;
    SafetyPolicyEngine policy;
    ExecutionTaskService tasks{db.store(), executor, engine};
    ToolService tools{ToolServiceParts{db, watchdog, monitor, scheduler, recentPaths, events, policy, tasks, executor,
                                       engine}};
    Rule rule;
};

Services &services() {
    static Services shared;
    return shared;
}

void BM_PreviewFolder(benchmark::State &state) {
    Services &s = services();
    // Listed once, outside the timing, whereas the dry run lists the folder anew in each timed
    // iteration.
    const QStringList files = s.files();
    for (auto _ : state) {
        for (const QString &file : files) {
            benchmark::DoNotOptimize(QCoro::waitFor(s.tools.previewOperation(file, std::nullopt)));
        }
    }
    state.counters["files"] = double(files.size());
}

void BM_FullScanDryRun(benchmark::State &state) {
    Services &s = services();
    const ExecuteRuleOptions dryRun{.dryRun = true, .uid = kUser};
    for (auto _ : state) {
        const QStringList files = s.files();
        for (const QString &file : files) {
            // The rule is handed over here; the preview call gets a path and no rule.
            benchmark::DoNotOptimize(QCoro::waitFor(s.engine.executeRule(file, s.rule, dryRun)));
        }
    }
}

BENCHMARK(BM_FullScanDryRun)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PreviewFolder)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The strings repeat the function names registered above, so renaming a benchmark means
    // changing them here too.
    return quillmarsh::bench::runWithRatios(argc, argv, {{"BM_PreviewFolder", "BM_FullScanDryRun", 2.0}});
}
