#pragma once

#include "data/repositories/rule_repository.h"
#include "data/services/store/store.h"
#include "services/engine/rule_engine.h"
#include "support/arrivals.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quillmarsh::test {

// Runs a batched scan of the rule that meets a change of the protection rules while one of its
// batches is handed over and not yet renamed, and stops there as a stop does. The window's thread
// holds its turn on the store's writes from before the scan until the change is answered, so no
// batch journal commits, and no batch renames, before the answer. The change comes as the scan
// hears of `marker`, a file the rule does not take, listed after a folder of files it moves
// (leaving that folder hands their batch over); it is written within the turn, as the window's
// own writes are. Answers the names `destination` held when the change was answered.
inline QStringList scanMeetingAChange(RuleEngine &engine, Store &store, const Rule &rule, const QString &uid,
                                      const QString &marker, const QString &destination,
                                      const std::function<void()> &change) {
    std::optional<WriteTurn> journalsHeld(awaitTask(store.awaitWriteTurn()));
    std::optional<QStringList> atTheAnswer;
    FullScanOptions options;
    options.observer = [&](const QString &path, const ProcessResult &) {
        if (atTheAnswer) {
            // Stopped: what it hears now are the batch's outcomes.
            return false;
        }
        // Until then every file the scan met joined a batch: it hears of none.
        EXPECT_EQ(path, marker) << "heard before the marker";
        if (path == marker) {
            change();
            atTheAnswer = fileNamesIn(destination);
        }
        journalsHeld.reset();
        return false;
    };
    awaitTask(engine.executeFullScan(rule, uid, options));
    EXPECT_TRUE(atTheAnswer.has_value()) << "the scan never met " << marker.toStdString();
    return atTheAnswer.value_or(QStringList());
}

// The folders of such a scan: `batched` (few enough files for one batch), `turn` (the marker
// alone) and `rest` (the files the scan has not reached when it stops), whose ".txt" files the
// rule moves to `out`, in that order.
struct ScanThroughAChange {
    static constexpr int kBatched = 20;

    ScanThroughAChange(const TempFolder &files, int restFiles)
        : batched(files.mkdir("batched")), turn(files.mkdir("turn")), rest(files.mkdir("rest")),
          out(files.mkdir("out")), marker(files.write("turn/marker.md")), total(kBatched + restFiles) {
        for (int i = 0; i < kBatched; ++i) {
            files.write(QStringLiteral("batched/b%1.txt").arg(i));
        }
        for (int i = 0; i < restFiles; ++i) {
            files.write(QStringLiteral("rest/f%1.txt").arg(i));
        }
    }

    Rule saveMoveRule(Store &store, const QString &uid) const {
        Rule rule;
        rule.uuid = QStringLiteral("move-") + uid;
        rule.uid = uid;
        rule.name = QStringLiteral("move");
        rule.isEnabled = true;
        rule.sourceDirs = {batched, turn, rest};
        ConditionItem text;
        text.type = ConditionType::extensionFilter;
        text.value = QStringLiteral("txt");
        rule.conditions = {text};
        ActionItem move;
        move.type = ActionType::moveFile;
        move.destination = out;
        rule.actions = {move};
        RuleRepository(store).saveRule(rule);
        return rule;
    }

    QStringList run(RuleEngine &engine, Store &store, const Rule &rule, const QString &uid,
                    const std::function<void()> &change) const {
        return scanMeetingAChange(engine, store, rule, uid, marker, out, change);
    }

    // The files the rule takes still in its folders.
    qsizetype filesLeft() const { return fileNamesIn(batched).size() + fileNamesIn(rest).size(); }

    QString batched;
    QString turn;
    QString rest;
    QString out;
    QString marker;
    int total;
};

} // namespace quillmarsh::test
