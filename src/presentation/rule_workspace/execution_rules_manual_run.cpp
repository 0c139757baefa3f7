// Run now: the rule on every file already lying in its source folders, after the completeness
// check, a warning per source folder that a move or copy writes into, and a confirmation.
#include "presentation/rule_workspace/execution_rules_view_state.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "platform/path_rules.h"
#include "presentation/rule_workspace/rule_list_arithmetic.h"
#include "presentation/view_models/rule_view_model.h"
#include "services/engine/rule_engine.h"

namespace quillmarsh {

namespace {

const QString kUserAction = QStringLiteral("UserAction");
const QString kDebugTag = QStringLiteral("ManualExecute");
// Limits the listed lines only; further failures still count in the total.
constexpr int kMaxFailureLines = 5;
constexpr int kProgressEvery = 100;

void logInfo(const QString &message) {
    // Without a logger the message is dropped and the run goes on.
    if (AppLogger *logger = AppLogger::instance()) {
        logger->info(kUserAction, message);
    }
}

// The counts and failure lines of one run, filled file by file so that an error breaking the
// scan keeps what was handled before it.
struct ManualRunReport {
    FullScanResult counts;
    QStringList failures;
};

// Takes the rule by value, so the scan keeps its own copy across suspensions. The report lives in
// the coroutine's frame, which keeps the observer's reference to it valid while the scan is
// awaited.
QCoro::Task<ManualRunReport> scanRule(Rule rule) {
    ManualRunReport report;
    AppLogger::debug(kDebugTag, [&] {
        return "开始手动执行规则: " + rule.name + ", 监控目录数: " + QString::number(rule.sourceDirs.size());
    });
    FullScanOptions options;
    options.onFolderListed = [](const QString &folder, int files) {
        AppLogger::debug(kDebugTag, [&] { return "目录扫描完成: " + folder + ", 文件数: " + QString::number(files); });
    };
    options.observer = [&report](const QString &path, const ProcessResult &result) {
        // Comparing the count before and after leaves it to tallyScanResult to decide what a
        // failure is. When a sixth file fails, the count goes from 5 to 6 but no line is added.
        const int failedBefore = report.counts.failed;
        tallyScanResult(report.counts, result);
        if (report.counts.failed > failedBefore && report.failures.size() < kMaxFailureLines) {
            report.failures.append(path_rules::baseName(path) + ": " + result.resultMessage.value_or(QString()));
        }
        if (report.counts.totalScanned % kProgressEvery == 0) {
            AppLogger::debug(kDebugTag,
                             [&] { return "已处理 " + QString::number(report.counts.totalScanned) + " 个文件..."; });
        }
        return true;
    };
    try {
        const std::optional<QString> uid = rule.uid;
        // The numbers come from the observer, not from this call's result, so they survive an
        // exception.
        co_await RuleEngine::instance().executeFullScan(rule, uid, options);
        logInfo("规则执行完成: " + rule.name + " | 扫描文件: " + QString::number(report.counts.totalScanned) +
                ", 匹配: " + QString::number(report.counts.matched) + ", 成功: " +
                QString::number(report.counts.executed) + ", 失败: " + QString::number(report.counts.failed));
    } catch (...) {
        // The error that broke the scan counts as one more failure, and its line is added even
        // past the limit: after 7 failed files the report says 8 failed and holds 6 lines. Nothing
        // is rethrown, so runChecked still gets a report and can close its progress dialog.
        const QString error = errorText(std::current_exception());
        AppLogger::debug(kDebugTag, "执行异常: " + error);
        ++report.counts.failed;
        report.failures.append("整体异常: " + error);
    }
    AppLogger::debug(kDebugTag, [&] {
        return "规则执行完成: 匹配=" + QString::number(report.counts.matched) +
               ", 成功=" + QString::number(report.counts.executed) + ", 失败=" + QString::number(report.counts.failed);
    });
    co_return report;
}

} // namespace

// Built for one folder and destination pair; runChecked asks it once for each pair found.
QVariantMap ExecutionRulesViewState::cyclicRiskQuestion(const QString &folder, const QString &destination) const {
    return {{"title", text("cyclicRiskDetected")},
            {"titleGlyph", "warning"},
            {"lines", QStringList{text("monitorLabel") + u' ' + folder, text("targetDir") + ": " + destination}},
            {"warningText", text("cyclicRiskDesc")},
            {"confirmText", text("continueExecution")},
            {"cancelText", text("cancel")},
            {"style", "normal"}};
}

QVariantMap ExecutionRulesViewState::executionQuestion(const Rule &rule) const {
    return {{"title", text("confirmExecution")},
            {"content", text("willExecuteRule", {{"name", rule.name}})},
            {"folders", rule.sourceDirs},
            {"warningText", text("executeActionConfirm")},
            {"confirmText", text("execute")},
            {"cancelText", text("cancel")},
            {"style", "normal"},
            {"maxWidth", 480}};
}

QCoro::Task<void> ExecutionRulesViewState::runNow(QString uuid) {
    const std::optional<Rule> rule = listedRow(uuid);
    // Without a rule view model or a listed row for the uuid, the request ends with no notice.
    if (!rules_ || !rule) {
        co_return;
    }
    logInfo("用户点击运行规则: " + rule->name + " (UUID: " + rule->uuid + ")");
    RuleCompleteness completeness;
    try {
        completeness = rules_->validateRuleCompleteness(*rule);
    } catch (...) {
        showOperationFailed(errorText(std::current_exception()));
        co_return;
    }
    if (!completeness.ok) {
        // The notice carries the uuid and the step named by the check, so it is known which rule
        // is incomplete and where.
        showNotice(QStringLiteral("error"), text("incompleteConfig"), completeness.message,
                   {{"glyph", "edit"}, {"uuid", uuid}, {"step", completeness.step}});
        co_return;
    }
    // Hands over a copy, so later changes to the list do not alter this run. No member is used
    // after this await, so no QPointer is needed here.
    co_await runChecked(*rule);
}

QCoro::Task<void> ExecutionRulesViewState::runChecked(Rule rule) {
    // The view may be destroyed during each await below, so self is checked after every one before
    // members are used.
    QPointer<ExecutionRulesViewState> self(this);
    for (const auto &[folder, destination] : cyclicRiskFolders(rule)) {
        const QVariant goOn = co_await ask(cyclicRiskQuestion(folder, destination));
        // Only an explicit true goes on; an empty answer counts as a refusal. Refusing the second
        // of three folders skips the third question and runs nothing.
        if (!self || goOn != QVariant(true)) {
            co_return;
        }
    }
    // Asked even when no folder is at risk, so no scan starts without at least one confirmation.
    const QVariant confirmed = co_await ask(executionQuestion(rule));
    if (!self || confirmed != QVariant(true)) {
        co_return;
    }
    // The dialog is not awaited, so the scan runs while it is shown; the number kept here closes
    // that same dialog afterwards.
    const int progress = showModal({{"title", text("executing")}, {"maxWidth", 400}});
    isRunning_ = true;
    Q_EMIT runningChanged();
    const ManualRunReport report = co_await scanRule(rule);
    // When the view is gone the scan has already finished; only its result dialog is left out.
    if (!self) {
        co_return;
    }
    isRunning_ = false;
    Q_EMIT runningChanged();
    closeDialog(progress);
    const FullScanResult &counts = report.counts;
    QVariantMap result{{"title", text("executionComplete")},
                       {"successText", text("successCount", {{"count", QString::number(counts.executed)}})},
                       {"confirmText", text("confirm")},
                       {"cancelText", QString()},
                       {"maxWidth", 480},
                       {"succeeded", counts.executed},
                       {"failed", counts.failed}};
    // The failure entries are added only when something failed, so a run without failures has no
    // such keys.
    if (counts.failed > 0) {
        result.insert("failedText", text("failedCount", {{"count", QString::number(counts.failed)}}));
        result.insert("failureLines", report.failures);
    }
    // Checks failures too, because a scan that broke before its first match also has matched at 0.
    // With 40 files scanned, none matched and none failed, the text is added; with one failure it
    // is not.
    if (counts.matched == 0 && counts.failed == 0) {
        result.insert("noMatchText", text("noMatchedFiles"));
    }
    showResult(result);
}

} // namespace quillmarsh
