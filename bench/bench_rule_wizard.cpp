// The wizard's test run through its editing state over 10,000 files of one folder, none of them
// matching, beside the engine's dry full scan alone on the same folder and rule.
#include "ratio_report.h"

#include "app/composition_root.h"
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/action_editor/rule_action_step_state.h"
#include "presentation/rule_wizard/rule_scope_step_state.h"
#include "presentation/rule_wizard/rule_wizard_content.h"
#include "presentation/rule_wizard/rule_wizard_drawer_state.h"
#include "services/engine/rule_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace quillmarsh {
namespace {

constexpr int kFileCount = 10000;

// The program's services over a temporary data folder, and a folder of files no rule takes.
struct Setup {
    Setup() {
        qputenv("LOCALAPPDATA", root.filePath(QStringLiteral("appdata")).toUtf8());
        QDir().mkpath(root.filePath(QStringLiteral("appdata")));
        services = std::make_unique<CompositionRoot>();
        folder = root.filePath(QStringLiteral("in"));
        QDir().mkpath(folder);
        for (int i = 0; i < kFileCount; ++i) {
            QFile file(QStringLiteral("%1/f%2.txt").arg(folder).arg(i));
            file.open(QIODevice::WriteOnly);
        }
    }

    // A drawer holding a rule over the folder whose condition no file meets.
    std::unique_ptr<RuleWizardDrawerState> drawer() const {
        auto state = std::make_unique<RuleWizardDrawerState>();
        state->openNewRule();
        state->scopeStep()->handleCustomAdd(folder);
        state->conditionStep()->addNewItem({}, QVariantMap{{"type", "ext"}, {"label", "condTypeExt"}, {"op", "equals"},
                                                           {"value", "pdf"}, {"isGroup", false}, {"exclude", false}});
        state->actionStep()->commitNewEntry(
            QVariantMap{{"type", "moveFile"}, {"params", QVariantMap{{"target", root.filePath(QStringLiteral("out"))}}}});
        return state;
    }

    QTemporaryDir root;
    std::unique_ptr<CompositionRoot> services;
    QString folder;
};

Setup &setup() {
    static Setup shared;
    return shared;
}

void BM_WizardTestRun(benchmark::State &state) {
    const auto drawer = setup().drawer();
    int matches = 0;
    for (auto _ : state) {
        matches = static_cast<int>(QCoro::waitFor(drawer->previewRule()).matches.size());
    }
    state.counters["matches"] = matches;
}

void BM_TestRunEngineOnly(benchmark::State &state) {
    const auto drawer = setup().drawer();
    const Rule rule = rule_wizard_content::previewRule(drawer->content(), QStringLiteral("bench"));
    int scanned = 0;
    for (auto _ : state) {
        FullScanOptions options;
        options.dryRun = true;
        scanned = QCoro::waitFor(RuleEngine::instance().executeFullScan(rule, std::nullopt, std::move(options))).totalScanned;
    }
    state.counters["scanned"] = scanned;
}

BENCHMARK(BM_TestRunEngineOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WizardTestRun)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return quillmarsh::bench::runWithRatios(argc, argv, {{"BM_WizardTestRun", "BM_TestRunEngineOnly", 1.1}});
}
