// The rule workspace's rules list and its run now, each against the landed calls it stands on:
// the list model over 1,000 stored rules against the store read and one folder test per folder,
// and a manual run over 10,000 files (half of them moved) against the engine's full scan alone.
#include "qt_application.h"
#include "ratio_report.h"

#include "app/composition_root.h"
#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "platform/folder_exists.h"
#include "presentation/rule_workspace/execution_rules_view_state.h"
#include "presentation/view_models/rule_view_model.h"
#include "services/automation/monitor_service.h"
#include "services/engine/rule_engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <memory>

namespace quillmarsh {
namespace {

constexpr int kRules = 1000;
constexpr int kFiles = 10000;
// The list's 1,000 rules belong to one user; the runs are another's, who has only the rule run.
const QString kListUser = QStringLiteral("bench");
const QString kRunUser = QStringLiteral("runner");

struct Services {
    QTemporaryDir dir;
    std::unique_ptr<CompositionRoot> root;

    Services() {
        bench::application();
        qputenv("LOCALAPPDATA", dir.path().toUtf8());
        root = std::make_unique<CompositionRoot>();
        // As in a signed-in window: the engine takes the folder watcher's reports, the reports of
        // the files a run moves out of its watched folder among them.
        RuleEngine::instance().activate();
    }

    QString folder(const QString &name) const {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
};

Services &services() {
    static Services instance;
    return instance;
}

Rule ruleWith(const QString &uid, const QString &name, const QStringList &folders, QList<ActionItem> actions,
              int conditions) {
    Rule rule;
    rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    rule.uid = uid;
    rule.name = name;
    rule.sourceDirs = folders;
    QStringList meta;
    for (const QString &folder : folders) {
        meta.append(QStringLiteral(R"({"path":"%1","includeSubfolders":true})").arg(folder));
    }
    rule.sourceDirsMeta = "[" + meta.join(',') + "]";
    for (int i = 0; i < conditions; ++i) {
        ConditionItem condition;
        condition.type = ConditionType::extensionFilter;
        condition.value = QStringLiteral("txt");
        rule.conditions.append(condition);
    }
    rule.actions = actions;
    return rule;
}

ActionItem moveTo(const QString &destination) {
    ActionItem action;
    action.destination = destination;
    return action;
}

void storeListedRules() {
    static bool stored = false;
    if (stored) {
        return;
    }
    stored = true;
    Services &s = services();
    const QStringList folders{s.folder("list/a"), s.folder("list/b")};
    RuleRepository repository(s.root->database().store());
    for (int i = 0; i < kRules; ++i) {
        Rule rule = ruleWith(kListUser, QStringLiteral("rule %1").arg(i), folders,
                             {moveTo(s.folder("list/out")), moveTo(s.folder("list/out2"))}, 3);
        rule.priority = i;
        repository.saveRule(rule);
    }
}

void BM_RulesListModel(benchmark::State &state) {
    storeListedRules();
    UserContext::instance().setCurrentUid(kListUser);
    RuleViewModel rules;
    ExecutionRulesViewState list;
    list.setLanguage(QStringLiteral("en"));
    list.setRuleViewModel(&rules);
    const QList<int> roles = list.roleNames().keys();
    for (auto _ : state) {
        QCoro::waitFor(rules.loadRules());
        for (int row = 0; row < list.rowCount(); ++row) {
            for (int role : roles) {
                benchmark::DoNotOptimize(list.data(list.index(row), role));
            }
        }
    }
}
BENCHMARK(BM_RulesListModel)->Unit(benchmark::kMillisecond);

void BM_RulesStoreRead(benchmark::State &state) {
    storeListedRules();
    RuleRepository repository(services().root->database().store());
    for (auto _ : state) {
        const QList<Rule> rules = repository.getAllRules(kListUser);
        for (const Rule &rule : rules) {
            for (const QString &folder : rule.sourceDirs) {
                benchmark::DoNotOptimize(platform::folderExists(folder));
            }
        }
    }
}
BENCHMARK(BM_RulesStoreRead)->Unit(benchmark::kMillisecond);

// A fresh source folder of kFiles files, half of them ".txt".
QString freshSource(const QString &name) {
    const QString source = services().folder(name);
    QDir(source).removeRecursively();
    QDir().mkpath(source);
    for (int i = 0; i < kFiles; ++i) {
        QFile file(source + QStringLiteral("/f%1.%2").arg(i).arg(i % 2 == 0 ? "txt" : "dat1"));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return source;
}

// Turns the event loop until the folder watcher follows the stored rules: a refresh soon after
// another one comes at the end of the monitor's refresh gap. Gives up after 5 s.
void awaitWatching(const QString &folder, bool watched) {
    QElapsedTimer waited;
    waited.start();
    while (MonitorService::instance().isWatching(folder) != watched && waited.elapsed() < 5000) {
        QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
    }
}

void BM_ManualRun(benchmark::State &state) {
    Services &s = services();
    UserContext::instance().setCurrentUid(kRunUser);
    RuleViewModel rules;
    ExecutionRulesViewState list;
    list.setLanguage(QStringLiteral("en"));
    list.setRuleViewModel(&rules);
    // Every question confirmed at once.
    QObject::connect(&list, &WorkspaceListState::dialogRequested, &list, [&list](int id, const QVariantMap &request) {
        if (!request.value("modal").toBool()) {
            list.answerDialog(id, true);
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        const QString source = freshSource("run/in");
        Rule rule = ruleWith(kRunUser, QStringLiteral("run"), {source}, {moveTo(s.folder("run/out"))}, 1);
        RuleRepository(s.root->database().store()).saveRule(rule);
        QCoro::waitFor(rules.loadRules());
        awaitWatching(source, true);
        state.ResumeTiming();
        QCoro::waitFor(list.runNow(rule.uuid));
        state.PauseTiming();
        QDir(s.folder("run/out")).removeRecursively();
        RuleRepository(s.root->database().store()).deleteRuleByUuid(rule.uuid, kRunUser);
        // The list and the folder watcher follow the store before the next source folder is
        // rebuilt, so that the watcher's handling of that rebuild is not timed as part of a run.
        QCoro::waitFor(rules.loadRules());
        awaitWatching(source, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ManualRun)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ManualRunEngineOnly(benchmark::State &state) {
    Services &s = services();
    for (auto _ : state) {
        state.PauseTiming();
        const QString source = freshSource("engine/in");
        const Rule rule = ruleWith(kRunUser, QStringLiteral("engine"), {source}, {moveTo(s.folder("engine/out"))}, 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(QCoro::waitFor(RuleEngine::instance().executeFullScan(rule, kRunUser)));
        state.PauseTiming();
        QDir(s.folder("engine/out")).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ManualRunEngineOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    return quillmarsh::bench::runWithRatios(argc, argv,
                                            {{"BM_RulesListModel", "BM_RulesStoreRead", 1.5},
                                             {"BM_ManualRun", "BM_ManualRunEngineOnly", 1.1}});
}
