/*
 * Exposes a user's filtered run log to QML and C++ through one object. Its properties are
 * read-only apart from pageSize; QML changes filters through the invokable setters and starts
 * longer work through the functions ending in Qml, which wrap the tasks C++ can await directly.
 * Results come back through those tasks, the properties and the list model, whose pointer is
 * constant.
 */
#pragma once

#include "data/models/operation_log.h"
#include "data/repositories/execution_task_repository.h"
#include "data/repositories/log_repository.h"
#include "platform/date_time.h"
#include "presentation/view_models/user_follower.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcoroqmltask.h>

#include <cstdint>
#include <optional>

namespace quillmarsh {

class OperationLogListModel;
class UserViewModel;

// The run log of the signed-in user: the newest records matching the filters, the user's
// counts, and clear, export and undo. "changed" tells every state change.
class LogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString uid READ uid NOTIFY changed)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(qint64 successCount READ successCount NOTIFY changed)
    Q_PROPERTY(int rawLogCount READ rawLogCount NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasActiveFilters READ hasActiveFilters NOTIFY changed)
    Q_PROPERTY(QStringList activeFilterDescriptions READ activeFilterDescriptions NOTIFY changed)
    Q_PROPERTY(QString filterStatus READ filterStatus NOTIFY changed)
    Q_PROPERTY(QString filterRuleName READ filterRuleName NOTIFY changed)
    Q_PROPERTY(QString filterFileName READ filterFileName NOTIFY changed)
    Q_PROPERTY(QString filterActionType READ filterActionType NOTIFY changed)
    Q_PROPERTY(bool hasFilterStartDate READ hasFilterStartDate NOTIFY changed)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY changed)
    Q_PROPERTY(QObject *logModel READ logModel CONSTANT)
public:
    static constexpr int kDefaultPageSize = 50;

    explicit LogViewModel(QObject *parent = nullptr);

    const QString &uid() const { return uid_; }
    // Refers to the member the next load replaces, so copy it if the records are needed beyond
    // that.
    const QList<OperationLog> &logs() const { return logs_; }
    qint64 totalCount() const { return totalCount_; }
    qint64 successCount() const { return successCount_; }
    // Rows loaded now, as opposed to totalCount, which comes from the store.
    int rawLogCount() const { return int(logs_.size()); }
    bool isLoading() const { return isLoading_; }
    const QString &filterStatus() const { return filterStatus_; }
    const QString &filterRuleName() const { return filterRuleName_; }
    const QString &filterFileName() const { return filterFileName_; }
    const QString &filterActionType() const { return filterActionType_; }
    bool hasFilterStartDate() const { return filterStartDate_.has_value(); }
    const std::optional<DateTime> &filterStartDate() const { return filterStartDate_; }
    bool hasActiveFilters() const;
    QStringList activeFilterDescriptions() const;
    // The page size of the interface preferences (50, 100 or 200), used when no limit is given.
    int pageSize() const { return pageSize_; }
    void setPageSize(int size);
    QObject *logModel() const;

    // The limit holds for this one call; the next load without one goes back to pageSize_.
    QCoro::Task<void> loadLogs(std::optional<int> limit = std::nullopt);
    Q_INVOKABLE void setFilterRuleName(const QString &text);
    Q_INVOKABLE void setFilterFileName(const QString &text);
    Q_INVOKABLE void setFilterActionType(const QString &text);
    Q_INVOKABLE void setFilterStatus(const QString &status);
    // Takes only a start; passing no value removes the date filter.
    void setFilterDateRange(std::optional<DateTime> start);
    Q_INVOKABLE void clearFilters();
    QCoro::Task<void> clearLogs();
    // Gives the path of the written file, or no value when opening, writing or committing failed.
    QCoro::Task<std::optional<QString>> exportLogs(QString folder);
    bool canUndoLog(const OperationLog &log) const;
    // Answers false when the undo itself failed; a problem in updating the task audits is logged
    // and still answers true.
    QCoro::Task<bool> undoLog(OperationLog log);
    void bindUserViewModel(UserViewModel *model);

    // For the pages: by record id of a loaded record; export answers the path or an empty text.
    Q_INVOKABLE QCoro::QmlTask loadLogsQml();
    Q_INVOKABLE QCoro::QmlTask clearLogsQml();
    Q_INVOKABLE QCoro::QmlTask exportLogsQml(const QString &folder);
    Q_INVOKABLE bool canUndoLogId(qint64 id) const;
    Q_INVOKABLE QCoro::QmlTask undoLogQml(qint64 id);

Q_SIGNALS:
    void changed();

private:
    void reloadWithPageSize();
    void _removeLogIdFromAllTasks(int64_t logId);
    void showLogs(QList<OperationLog> logs);
    std::optional<OperationLog> loadedLog(qint64 id) const;
    // Called by user_; the same id again starts no load.
    void onUserChanged(const QString &uid);

    QString uid_;
    // Kept when reading new records fails, so the page goes on showing the last ones.
    QList<OperationLog> logs_;
    // Covers the user's whole log, whatever the filters.
    qint64 totalCount_ = 0;
    qint64 successCount_ = 0;
    QString filterRuleName_;
    QString filterFileName_;
    QString filterActionType_;
    // Set to "all" by the constructor, which puts no condition on success.
    QString filterStatus_;
    std::optional<DateTime> filterStartDate_;
    bool isLoading_ = false;
    int pageSize_ = kDefaultPageSize;
    LogRepository logRepository_;
    ExecutionTaskRepository taskRepository_;
    // Owned through its QObject parent, this view model, so it isn't deleted by hand.
    OperationLogListModel *logModel_ = nullptr;
    // Must stay below the repositories and the list model: its callback starts a load that uses
    // them, and members are constructed in the order of declaration.
    UserFollower user_;
};

} // namespace quillmarsh
