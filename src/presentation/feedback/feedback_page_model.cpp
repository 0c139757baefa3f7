/*
 * Keeps the reports of the list and refreshes them from the service. reload() starts load()
 * without waiting for it; load() awaits the query and emits changed() once reports_ and isLoading_
 * are settled. remove() runs the same load() after a confirmed deletion, so the list is fetched
 * again and not edited in place.
 */
#include "presentation/feedback/feedback_page_model.h"

#include "core/detached_task.h"
#include "data/services/api/report_api.h"
#include "presentation/feedback/feedback_report_rows.h"
#include "presentation/theme/theme_manager.h"

#include <QPointer>

namespace quillmarsh {

namespace {
const QString kModule = QStringLiteral("FeedbackPage");
}

FeedbackPageModel::FeedbackPageModel(QObject *parent) : QObject(parent) {}

QCoro::Task<void> FeedbackPageModel::load() {
    const QPointer<FeedbackPageModel> self(this);
    themeManager().setFeedbackHasReply(false);
    ReportApi api;
    QCoro::Task<std::optional<ReportListResult>> querying = api.query(1, kPageSize);
    const std::optional<ReportListResult> result = co_await std::move(querying);
    if (!self) {
        co_return;
    }
    // Without a result the old reports stay, but isLoading_ still falls, so the ring ends either
    // way.
    if (result) {
        reports_ = result->data;
    }
    isLoading_ = false;
    Q_EMIT changed();
}

void FeedbackPageModel::reload(bool showRing) {
    // isLoading_ starts true, so a first reload with the ring has nothing to announce.
    if (showRing && !isLoading_) {
        isLoading_ = true;
        Q_EMIT changed();
    }
    startDetached(kModule, load());
}

QCoro::Task<bool> FeedbackPageModel::remove(qint64 reportId) {
    const QPointer<FeedbackPageModel> self(this);
    ReportApi api;
    QCoro::Task<bool> deleting = api.delete_(reportId);
    const bool deleted = co_await std::move(deleting);
    // If the model is gone the refresh is skipped, yet the caller still learns that the deletion
    // succeeded.
    if (deleted && self) {
        QCoro::Task<void> loading = load();
        co_await std::move(loading);
    }
    co_return deleted;
}

QCoro::QmlTask FeedbackPageModel::removeQml(qint64 reportId) {
    return remove(reportId);
}

void FeedbackPageModel::showJson(const QString &json) {
    reports_ = feedbackReportsFromJson(json);
    isLoading_ = false;
    Q_EMIT changed();
}

QVariantList FeedbackPageModel::reportRows() const {
    QVariantList rows;
    for (const Report &report : reports_) {
        rows.append(feedbackCardRow(report));
    }
    return rows;
}

} // namespace quillmarsh
