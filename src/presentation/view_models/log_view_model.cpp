/*
 * Loads a user's run log through the current filters and carries out clear, export and undo on it.
 * The filter setters store their value and start a detached loadLogs, which reads the store, hands
 * the rows to the list model and refreshes the counts. Clear and undo write first, inside
 * awaitedWrite, and then await a load so the page shows the stored state. Export and the id-based
 * calls work on logs_, the records of the last load.
 */
#include "presentation/view_models/log_view_model.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "core/user_context.h"
#include "data/services/database_service.h"
#include "presentation/view_models/log_csv_export.h"
#include "presentation/view_models/operation_log_list_model.h"
#include "presentation/view_models/user_view_model.h"
#include "services/actions/action_executor.h"
#include "services/engine/rule_engine.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("LogViewModel");
const DebugLine debugLine(kModule);

const QString kStatusAll = QStringLiteral("all");
const QString kStatusSuccess = QStringLiteral("success");
const QString kStatusFail = QStringLiteral("fail");

// An empty text means no filter on that field, so the filter gets no value instead of an empty
// string.
std::optional<QString> unlessEmpty(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

LogViewModel::LogViewModel(QObject *parent)
    : QObject(parent), uid_(UserContext::kGuest), filterStatus_(kStatusAll),
      logRepository_(DatabaseService::instance().store()),
      taskRepository_(DatabaseService::instance().store()),
      logModel_(new OperationLogListModel(this)),
      user_(this, [this](const QString &uid) { onUserChanged(uid); }) {}

QObject *LogViewModel::logModel() const {
    return logModel_;
}

bool LogViewModel::hasActiveFilters() const {
    return !filterRuleName_.isEmpty() || !filterFileName_.isEmpty() || !filterActionType_.isEmpty() ||
           filterStatus_ != kStatusAll || filterStartDate_.has_value();
}

QStringList LogViewModel::activeFilterDescriptions() const {
    QStringList descriptions;
    if (!filterRuleName_.isEmpty()) {
        descriptions << QStringLiteral("规则: ") + filterRuleName_;
    }
    if (!filterFileName_.isEmpty()) {
        descriptions << QStringLiteral("文件: ") + filterFileName_;
    }
    if (!filterActionType_.isEmpty()) {
        descriptions << QStringLiteral("操作: ") + filterActionType_;
    }
    if (filterStatus_ == kStatusSuccess) {
        descriptions << QStringLiteral("仅成功");
    } else if (filterStatus_ == kStatusFail) {
        descriptions << QStringLiteral("仅失败");
    }
    if (filterStartDate_) {
        const QString day = filterStartDate_->toLocal().toQDateTime().toString(QStringLiteral("MM-dd"));
        descriptions << QStringLiteral("日期: ") + day + QStringLiteral(" ~ ...");
    }
    return descriptions;
}

// Only stores the size; the rows change with the next load that is given no limit.
void LogViewModel::setPageSize(int size) {
    if (size == pageSize_) {
        return;
    }
    pageSize_ = size;
    Q_EMIT changed();
}

// logs_ and the list model must hold the same records, because a page shows rows from the model
// and names them by an id that is looked up in logs_.
void LogViewModel::showLogs(QList<OperationLog> logs) {
    logs_ = std::move(logs);
    logModel_->replaceLogs(logs_);
}

// Rows follow the filters, while both counts are asked for by user id alone: with 300 records of
// which 20 match, a page of 50 shows 20 rows beside a total of 300.
QCoro::Task<void> LogViewModel::loadLogs(std::optional<int> limit) {
    isLoading_ = true;
    Q_EMIT changed();
    try {
        LogFilter filter;
        filter.ruleName = unlessEmpty(filterRuleName_);
        filter.sourcePath = unlessEmpty(filterFileName_);
        filter.actionType = unlessEmpty(filterActionType_);
        // The comparison yields true for "success" and false for "fail"; with "all" the condition
        // stays unset and both kinds are read.
        if (filterStatus_ != kStatusAll) {
            filter.success = filterStatus_ == kStatusSuccess;
        }
        filter.startDate = filterStartDate_;
        showLogs(logRepository_.getLogs(limit.value_or(pageSize_), uid_, filter));
        totalCount_ = logRepository_.getTotalLogCount(uid_);
        successCount_ = logRepository_.getSuccessCount(uid_);
    } catch (...) {
        debugLine(QStringLiteral("加载日志失败: ") + errorText(std::current_exception()));
    }
    isLoading_ = false;
    Q_EMIT changed();
    co_return;
}

// The filter setters don't emit changed themselves, since loadLogs does so at its start, when the
// new filter value is already in place.
void LogViewModel::reloadWithPageSize() {
    startDetached(kModule, loadLogs());
}

void LogViewModel::setFilterRuleName(const QString &text) {
    filterRuleName_ = text;
    reloadWithPageSize();
}

void LogViewModel::setFilterFileName(const QString &text) {
    filterFileName_ = text;
    reloadWithPageSize();
}

void LogViewModel::setFilterActionType(const QString &text) {
    filterActionType_ = text;
    reloadWithPageSize();
}

void LogViewModel::setFilterStatus(const QString &status) {
    filterStatus_ = status;
    reloadWithPageSize();
}

void LogViewModel::setFilterDateRange(std::optional<DateTime> start) {
    filterStartDate_ = start;
    reloadWithPageSize();
}

void LogViewModel::clearFilters() {
    filterRuleName_.clear();
    filterFileName_.clear();
    filterActionType_.clear();
    filterStatus_ = kStatusAll;
    filterStartDate_.reset();
    reloadWithPageSize();
}

QCoro::Task<void> LogViewModel::clearLogs() {
    co_await DatabaseService::instance().store().awaitedWrite([&] { logRepository_.clearAllLogs(uid_); });
    QCoro::Task<void> loading = loadLogs();
    co_await loading;
}

// Writes the loaded rows only, so the filters and the page size limit the file too. The name has
// the time to the second; another export to the same folder within that second replaces the first.
QCoro::Task<std::optional<QString>> LogViewModel::exportLogs(QString folder) {
    const QString name = QStringLiteral("logs_export_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                         QStringLiteral(".csv");
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    // QSaveFile replaces a file of that name only once the whole text is written.
    if (!file.open(QIODevice::WriteOnly) || file.write(operationLogCsv(logs_).toUtf8()) < 0 ||
        !file.commit()) {
        // Leaving without a successful commit makes QSaveFile drop its temporary file, so an
        // earlier file of that name stays whole.
        debugLine(QStringLiteral("导出日志失败: ") + file.errorString());
        co_return std::nullopt;
    }
    co_return path;
}

bool LogViewModel::canUndoLog(const OperationLog &log) const {
    static const QList<ActionType> undoable{ActionType::moveFile, ActionType::copyFile,
                                            ActionType::renameFile, ActionType::unzip, ActionType::compress};
    return log.success && !log.undone && undoable.contains(log.actionType);
}

// Undoes the action first and touches the records only after that succeeded, so a failed undo
// leaves the log as it was. The record comes by value because the coroutine changes it and may
// outlive the caller's copy.
QCoro::Task<bool> LogViewModel::undoLog(OperationLog log) {
    QCoro::Task<UndoResult> undoing = ActionExecutor::instance().undoOperation(log);
    const UndoResult result = co_await undoing;
    if (!result.success) {
        debugLine(QStringLiteral("撤销失败: ") + result.resultMessage);
        co_return false;
    }
    RuleEngine::instance().recordUndoOf(log, result);
    log.undone = true;
    log.message = QStringLiteral("撤销操作: ") + enumName(log.actionType) + QStringLiteral(" → ") +
                  result.resultMessage;
    // The lambda can refer to log because the suspended coroutine keeps it alive until the write
    // is done.
    co_await DatabaseService::instance().store().awaitedWrite([&] {
        logRepository_.addLog(log);
        _removeLogIdFromAllTasks(log.id);
    });
    QCoro::Task<void> loading = loadLogs();
    co_await loading;
    co_return true;
}

// Takes the id out of the task audits that list it and makes the step count match what remains:
// ids 4, 7, 9 without 7 are stored as [4,9] with a count of 2. A failure is only logged, so it
// doesn't reach the write in undoLog that also adds the record.
void LogViewModel::_removeLogIdFromAllTasks(int64_t logId) {
    try {
        for (TaskAudit &audit : taskRepository_.listTaskAudits(uid_)) {
            std::vector<int64_t> ids = taskRepository_.readOperationLogIds(audit);
            const auto found = std::find(ids.begin(), ids.end(), logId);
            if (found == ids.end()) {
                continue;
            }
            ids.erase(found);
            audit.operationLogIdsJson = QString::fromStdString(nlohmann::json(ids).dump());
            audit.executedStepCount = int64_t(ids.size());
            taskRepository_.saveTaskAudit(audit);
        }
    } catch (...) {
        debugLine(QStringLiteral("从任务中移除日志 ID 失败: ") + errorText(std::current_exception()));
    }
}

void LogViewModel::bindUserViewModel(UserViewModel *model) {
    user_.bind(model);
}

void LogViewModel::onUserChanged(const QString &uid) {
    if (uid != uid_) {
        uid_ = uid;
        reloadWithPageSize();
    }
}

// Answers a copy, which stays valid when a later load replaces logs_. An id outside the loaded
// records gives no value.
std::optional<OperationLog> LogViewModel::loadedLog(qint64 id) const {
    for (const OperationLog &log : logs_) {
        if (log.id == id) {
            return log;
        }
    }
    return std::nullopt;
}

QCoro::QmlTask LogViewModel::loadLogsQml() {
    return loadLogs();
}

QCoro::QmlTask LogViewModel::clearLogsQml() {
    return clearLogs();
}

QCoro::QmlTask LogViewModel::exportLogsQml(const QString &folder) {
    // The lambda captures nothing and takes its inputs as parameters: those live in the coroutine
    // frame, while captures would die with the lambda object at the end of this statement.
    return [](LogViewModel *model, QString target) -> QCoro::Task<QString> {
        QCoro::Task<std::optional<QString>> exporting = model->exportLogs(std::move(target));
        const std::optional<QString> path = co_await exporting;
        co_return path.value_or(QString());
    }(this, folder);
}

bool LogViewModel::canUndoLogId(qint64 id) const {
    const std::optional<OperationLog> log = loadedLog(id);
    return log && canUndoLog(*log);
}

// An id that isn't loaded answers false through a finished task, so QML can wait for it in the
// same way as for a real undo.
QCoro::QmlTask LogViewModel::undoLogQml(qint64 id) {
    const std::optional<OperationLog> log = loadedLog(id);
    if (!log) {
        return QCoro::QmlTask([]() -> QCoro::Task<bool> { co_return false; }());
    }
    return undoLog(*log);
}

} // namespace quillmarsh
