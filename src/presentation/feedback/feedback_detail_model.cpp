/*
 * Fetches one report by its id and holds it for QML: load() awaits the service, replaces report_
 * and emits changed(), the one signal behind the properties. reply() sends a message and then runs
 * load(), so the thread shown comes from the service and not from local edits. Setting the id only
 * stores it; load() or reload() has to follow.
 */
#include "presentation/feedback/feedback_detail_model.h"

#include "core/detached_task.h"
#include "data/services/api/report_api.h"
#include "presentation/feedback/feedback_report_rows.h"

#include <QPointer>

namespace quillmarsh {

namespace {
const QString kModule = QStringLiteral("FeedbackDetail");
}

FeedbackDetailModel::FeedbackDetailModel(QObject *parent) : QObject(parent) {}

void FeedbackDetailModel::setReportId(qint64 id) {
    if (id != reportId_) {
        reportId_ = id;
        Q_EMIT changed();
    }
}

QVariantList FeedbackDetailModel::entries() const {
    return report_ ? feedbackThreadRows(*report_) : QVariantList();
}

QCoro::Task<void> FeedbackDetailModel::load() {
    // The model can be destroyed while the request is awaited, so members are touched afterwards
    // only if this guard still holds.
    const QPointer<FeedbackDetailModel> self(this);
    ReportApi api;
    QCoro::Task<std::optional<Report>> reading = api.getDetail(reportId_);
    std::optional<Report> report = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    // An empty result replaces the earlier report too: found() turns false and entries() becomes
    // empty.
    report_ = std::move(report);
    isLoading_ = false;
    Q_EMIT changed();
}

void FeedbackDetailModel::reload() {
    startDetached(kModule, load());
}

QCoro::Task<bool> FeedbackDetailModel::reply(QString text) {
    const QString message = text.trimmed();
    if (message.isEmpty()) {
        co_return false;
    }
    const QPointer<FeedbackDetailModel> self(this);
    ReportApi api;
    QCoro::Task<std::optional<Report>> replying = api.reply(reportId_, message);
    co_await std::move(replying);
    if (self) {
        QCoro::Task<void> loading = load();
        co_await std::move(loading);
    }
    co_return true;
}

QCoro::QmlTask FeedbackDetailModel::replyQml(const QString &text) {
    return reply(text);
}

void FeedbackDetailModel::showJson(const QString &json) {
    // The shared parser walks a list, so the single object is wrapped as a one-item array;
    // unreadable text yields no items and clears the report.
    const QList<Report> reports = feedbackReportsFromJson("[" + json + "]");
    report_ = reports.isEmpty() ? std::nullopt : std::optional<Report>(reports.first());
    isLoading_ = false;
    Q_EMIT changed();
}

} // namespace quillmarsh
