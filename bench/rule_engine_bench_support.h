#pragma once

// The rule engine over a real store in a temporary data folder, as the engine benchmarks use it,
// and its full scan of a folder of empty files with two moving rules.

#include "protected_data.h"

#include "data/repositories/rule_repository.h"
#include "services/actions/action_executor.h"
#include "services/actions/move_handler_mixin.h"
#include "services/engine/rule_engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <array>
#include <memory>

namespace quillmarsh::bench {

constexpr int kFileCount = 10000;
const std::array<const char *, 8> kExtensions{"pdf", "jpg", "png", "txt", "docx", "zip", "mp4", "csv"};

// The protected data folder with an executor whose moves are the program's, and the engine.
struct Engine : ProtectedData {
    Engine() {
        const WatchdogProtection programs = protection();
        executor.addHandlerGroup(std::make_unique<MoveHandlerMixin>(
            executor, programs.allowed, MoveHandlerMixin::CopyFunction(), intents.get(), programs.stamp));
        engine = std::make_unique<RuleEngine>(db.store(), executor, *watchdog);
        engine->activate();
    }

    Rule saveRule(const QString &name, const QString &extensions, const QString &source, const QString &target,
                  int64_t priority) {
        Rule rule;
        rule.uuid = name;
        rule.name = name;
        rule.uid = kUser;
        rule.priority = priority;
        rule.triggers = {RuleTriggerType::onCreated};
        rule.sourceDirs = {source};
        ConditionItem condition;
        condition.type = ConditionType::extensionFilter;
        condition.value = extensions;
        rule.conditions = {condition};
        ActionItem move;
        move.destination = target;
        rule.actions = {move};
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    }

    ActionExecutor executor;
    std::unique_ptr<RuleEngine> engine;
};

// A fresh flat folder of empty files, the extensions taking turns.
inline QString fillFolder(const QString &folder, int count = kFileCount) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/f%2.%3").arg(folder).arg(i).arg(kExtensions[i % kExtensions.size()]));
        file.open(QIODevice::WriteOnly);
    }
    return folder;
}

// The engine's full scan of the two rules (pdf to docs, jpg and png to images) over a fresh folder.
inline void fullScanMove(benchmark::State &state) {
    Engine e;
    const QString in = e.root.filePath(QStringLiteral("in"));
    const Rule docs = e.saveRule(QStringLiteral("docs"), QStringLiteral("pdf"), in,
                                 e.root.filePath(QStringLiteral("docs")), 0);
    const Rule images = e.saveRule(QStringLiteral("images"), QStringLiteral("jpg,png"), in,
                                   e.root.filePath(QStringLiteral("images")), 1);
    int moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillFolder(in);
        QDir(e.root.filePath(QStringLiteral("docs"))).removeRecursively();
        QDir(e.root.filePath(QStringLiteral("images"))).removeRecursively();
        state.ResumeTiming();
        moved = QCoro::waitFor(e.engine->executeFullScan(docs, kUser)).executed +
                QCoro::waitFor(e.engine->executeFullScan(images, kUser)).executed;
    }
    state.counters["moved"] = moved;
}

} // namespace quillmarsh::bench
