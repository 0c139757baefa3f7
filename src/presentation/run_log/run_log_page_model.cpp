/*
 * Turns the state of a LogViewModel and the stored theme settings into what the run log page binds
 * to. The model's changes reach the page through changed, while theme changes come separately
 * through paletteChanged. Page size and column widths live in the theme manager, so they are read
 * from there when needed and written there first. Without a view model the getters fall back to
 * neutral values and the filter setters do nothing.
 */
#include "presentation/run_log/run_log_page_model.h"

#include "platform/date_time.h"
#include "presentation/theme/current_theme.h"
#include "presentation/theme/tag_palette.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/view_models/followed_view_model.h"
#include "presentation/view_models/log_view_model.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace quillmarsh {

namespace {

// An exclusive bound: a width of exactly 50 is refused too.
constexpr double kMinimumColumnWidth = 50.0;
const QString kChangeColumn = QStringLiteral("change");

// The texts a failed record's error is searched for, in order, and the key of the first hit.
const std::array<std::pair<QStringList, const char *>, 6> kErrorRows = {{
    {{"pathnotfound", "cannot find", "no such file"}, "errPathNotFound"},
    {{"access denied", "being used by", "permission denied"}, "errAccessDenied"},
    {{"already exists", "file exists"}, "errAlreadyExists"},
    {{"disk full", "no space left"}, "errDiskFull"},
    {{"cross-device", "different file system"}, "errCrossDevice"},
    {{"directory not empty"}, "errDirectoryNotEmpty"},
}};

// Action type, label key, tag colour.
const std::array<std::tuple<const char *, const char *, const char *>, 9> kTags = {{
    {"moveFile", "actionMove", "accent"},
    {"copyFile", "actionCopy", "blue"},
    {"renameFile", "actionRename", "orange"},
    {"deleteFile", "actionDelete", "red"},
    {"unzip", "actionUnzip", "teal"},
    {"compress", "actionCompress", "purple"},
    {"createDir", "actionCreateDir", "teal"},
    {"vacuumDir", "actionVacuumDir", "grey"},
    {"rollback", "actionRollback", "grey"},
}};

// The Chinese labels of the view model's filter descriptions and the keys shown instead.
const std::array<std::pair<const char *, const char *>, 4> kChipLabels = {{
    {"规则", "ruleName"},
    {"文件", "file"},
    {"操作", "actionDefault"},
    {"日期", "logStartDate"},
}};

// A chip without rest carries an invalid QVariant, which tells the page there is no value to
// append.
QVariantMap chip(const QString &labelKey, const QVariant &rest = {}) {
    return {{QStringLiteral("labelKey"), labelKey}, {QStringLiteral("rest"), rest}};
}

QVariantMap chipOf(const QString &description) {
    if (description == QStringLiteral("仅成功")) {
        return chip(QStringLiteral("logStatusSuccess"));
    }
    if (description == QStringLiteral("仅失败")) {
        return chip(QStringLiteral("logStatusFail"));
    }
    // Splits at the first separator, so "文件: a: b" gives the label "文件" and the rest "a: b"; the 2
    // added below skips the colon and the space.
    const qsizetype colon = description.indexOf(QStringLiteral(": "));
    const QString label = description.left(colon);
    for (const auto &[chinese, key] : kChipLabels) {
        if (label == QString::fromUtf8(chinese)) {
            return chip(QString::fromLatin1(key), description.mid(colon + 2));
        }
    }
    // An unknown label keeps its whole description as rest, with an empty key, so the filter still
    // shows.
    return chip(QString(), description);
}

} // namespace

RunLogPageModel::RunLogPageModel(QObject *parent) : QObject(parent) {
    connect(&CurrentTheme::instance(), &CurrentTheme::changed, this, &RunLogPageModel::paletteChanged);
}

void RunLogPageModel::setLogViewModel(LogViewModel *model) {
    // The page size is handed over here so that the model has the stored limit before its first
    // reload through this class.
    if (followViewModel(this, logs_, model) && logs_) {
        connect(logs_, &LogViewModel::changed, this, &RunLogPageModel::followLoading);
        logs_->setPageSize(themeManager().logPageSize());
    }
}

// Decides when a load counts as visible. Each change during a load queues a check for the next
// turn of the loop; if the load is still running then, the flag is set and changed makes the page
// read mainArea again. The end of a load clears the flag, so the next one starts hidden as well.
void RunLogPageModel::followLoading() {
    if (!logs_->isLoading()) {
        loadOutlastedTurn_ = false;
        return;
    }
    QTimer::singleShot(0, this, [this] {
        // The model may be gone by the time the timer fires. Several checks can be queued for one
        // load, and the flag lets just the first of them emit.
        if (logs_ && logs_->isLoading() && !loadOutlastedTurn_) {
            loadOutlastedTurn_ = true;
            Q_EMIT changed();
        }
    });
}

QObject *RunLogPageModel::logViewModelObject() const {
    return logs_;
}

void RunLogPageModel::setLogViewModelObject(QObject *model) {
    setLogViewModel(qobject_cast<LogViewModel *>(model));
}

QString RunLogPageModel::mainArea() const {
    // A load still within its first turn falls through, so the area keeps following the record
    // count.
    if (!logs_ || (logs_->isLoading() && loadOutlastedTurn_)) {
        return QStringLiteral("loading");
    }
    if (logs_->rawLogCount() > 0) {
        return QStringLiteral("table");
    }
    return logs_->hasActiveFilters() ? QStringLiteral("emptyFiltered") : QStringLiteral("empty");
}

bool RunLogPageModel::timeFilterActive() const {
    return logs_ && logs_->hasFilterStartDate();
}

QVariantMap RunLogPageModel::startDay() const {
    if (!logs_ || !logs_->filterStartDate()) {
        return {};
    }
    const QDate day = logs_->filterStartDate()->toQDateTime().toLocalTime().date();
    return {{QStringLiteral("year"), day.year()}, {QStringLiteral("month"), day.month()},
            {QStringLiteral("day"), day.day()}};
}

bool RunLogPageModel::ruleFilterActive() const {
    return logs_ && !logs_->filterRuleName().isEmpty();
}

bool RunLogPageModel::fileFilterActive() const {
    return logs_ && !logs_->filterFileName().isEmpty();
}

bool RunLogPageModel::actionFilterActive() const {
    // One button covers both the action type and the status, where "all" stands for no status
    // filter.
    return logs_ && (!logs_->filterActionType().isEmpty() || logs_->filterStatus() != QStringLiteral("all"));
}

QVariantList RunLogPageModel::chips() const {
    QVariantList list;
    if (logs_) {
        for (const QString &description : logs_->activeFilterDescriptions()) {
            list.append(chipOf(description));
        }
    }
    return list;
}

bool RunLogPageModel::showsRawCount() const {
    // The two counts are worth showing apart only when they differ, say 35 against 40.
    return logs_ && logs_->totalCount() != logs_->rawLogCount();
}

qint64 RunLogPageModel::failCount() const {
    // Derived rather than counted: 12 in total with 9 successes gives 3. Without a model it is 0,
    // which makes failColor grey.
    return logs_ ? logs_->totalCount() - logs_->successCount() : 0;
}

QString RunLogPageModel::failColor() const {
    return failCount() == 0 ? QStringLiteral("grey") : QStringLiteral("red");
}

QVariantList RunLogPageModel::pageSizes() {
    return {50, 100, 200};
}

QVariantMap RunLogPageModel::palette() const {
    return tagPalette(CurrentTheme::instance().data());
}

QVariantMap RunLogPageModel::columnWidths(double tableWidth) const {
    QVariantMap widths;
    double others = 0;
    for (const auto &[column, width] : themeManager().logColumnWidths()) {
        if (column != kChangeColumn) {
            widths.insert(column, width);
            others += width;
        }
    }
    // The change column takes the remainder: with 420 used by the others, a table of 1000 leaves
    // 580. A table of 300 would leave -120, which is raised to 0.
    widths.insert(kChangeColumn, std::max(0.0, tableWidth - others));
    return widths;
}

bool RunLogPageModel::dragColumn(const QString &column, double dx) {
    // dx is added to the stored width, so it must be the movement since the last accepted call.
    // From 60, a dx of -10 gives 50 and is ignored, while -9 stores 51.
    const double width = themeManager().logColumnWidth(column) + dx;
    if (width <= kMinimumColumnWidth) {
        return false;
    }
    themeManager().updateLogColumnWidth(column, width);
    return true;
}

QString RunLogPageModel::errorKey(const QString &error) {
    if (error.isEmpty()) {
        return QString();
    }
    // The needles are lower case, so the error must be too. Rows are tried in order: a text
    // holding both "access denied" and "no such file" gives errPathNotFound, as that row comes
    // first.
    const QString lower = error.toLower();
    for (const auto &[needles, key] : kErrorRows) {
        for (const QString &needle : needles) {
            if (lower.contains(needle)) {
                return QString::fromLatin1(key);
            }
        }
    }
    return QStringLiteral("errUnknown");
}

QVariantMap RunLogPageModel::actionTag(const QString &actionType, bool success, bool undone) {
    // These defaults remain for an action type that kTags does not list.
    QString labelKey = QStringLiteral("actionDefault");
    QString color = QStringLiteral("accent");
    for (const auto &[type, key, hue] : kTags) {
        if (actionType == QLatin1String(type)) {
            labelKey = QString::fromLatin1(key);
            color = QString::fromLatin1(hue);
            break;
        }
    }
    // Failure outranks both the type and undone: a failed moveFile is tagged actionError in red,
    // never as undone.
    if (!success) {
        return {{"labelKey", QStringLiteral("actionError")}, {"undone", false}, {"color", QStringLiteral("red")}};
    }
    // An undone record keeps its action's label and loses just its colour.
    if (undone) {
        color = QStringLiteral("grey");
    }
    return {{"labelKey", labelKey}, {"undone", undone}, {"color", color}};
}

QString RunLogPageModel::timeText(const QDateTime &timestamp) {
    return timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

void RunLogPageModel::setStartDay(int year, int month, int day) {
    if (logs_) {
        const QDateTime midnight(QDate(year, month, day), QTime(0, 0), Qt::LocalTime);
        logs_->setFilterDateRange(DateTime::fromQDateTime(midnight));
    }
}

void RunLogPageModel::clearStartDate() {
    if (logs_) {
        logs_->setFilterDateRange(std::nullopt);
    }
}

QCoro::QmlTask RunLogPageModel::choosePageSize(int size) {
    // Stored before the reload, because reload reads the size back from the theme manager.
    themeManager().setLogPageSize(size);
    return reload();
}

QCoro::QmlTask RunLogPageModel::reload() {
    if (!logs_) {
        // The caller still gets a task to await, one that finishes without doing anything. The
        // lambda captures nothing, so the coroutine does not depend on the temporary closure.
        return QCoro::QmlTask([]() -> QCoro::Task<void> { co_return; }());
    }
    // Passed on again for each load, since the stored size may have changed since the model was
    // attached.
    logs_->setPageSize(themeManager().logPageSize());
    return logs_->loadLogsQml();
}

} // namespace quillmarsh
