/*
 * Gathers image paths and sends them with a title and text as one report. submit() awaits two
 * service calls in turn, first the image upload and then the report carrying the returned urls,
 * while submitting_ turns away a second submit and tells QML that one is running.
 */
#include "presentation/feedback/feedback_draft.h"

#include "data/services/api/report_api.h"

#include <QPointer>

namespace quillmarsh {

FeedbackDraft::FeedbackDraft(QObject *parent) : QObject(parent) {}

void FeedbackDraft::addImages(const QStringList &paths) {
    const qsizetype before = images_.size();
    for (const QString &path : paths) {
        // Asked before each path, since an append may take the last place: with 3 images held,
        // picking 2 adds the first and drops the second.
        if (!canAddImages()) {
            break;
        }
        if (!path.isEmpty()) {
            images_.append(path);
        }
    }
    if (images_.size() != before) {
        Q_EMIT changed();
    }
}

void FeedbackDraft::removeImage(int index) {
    if (index >= 0 && index < images_.size()) {
        images_.removeAt(index);
        Q_EMIT changed();
    }
}

QCoro::Task<bool> FeedbackDraft::submit(QString title, QString content) {
    const QString trimmedTitle = title.trimmed();
    const QString trimmedContent = content.trimmed();
    if (trimmedTitle.isEmpty() || trimmedContent.isEmpty() || submitting_) {
        co_return false;
    }
    const QPointer<FeedbackDraft> self(this);
    setSubmitting(true);
    ReportApi api;
    std::optional<QStringList> urls;
    if (!images_.isEmpty()) {
        // The copy fixes which images are uploaded, as the draft can still be edited while the
        // upload is awaited.
        const QStringList files = images_;
        QCoro::Task<std::optional<QStringList>> uploading = api.uploadImages(files);
        urls = co_await std::move(uploading);
    }
    const QString type = QStringLiteral("feedback");
    QCoro::Task<std::optional<Report>> sending = api.submit(type, trimmedTitle, trimmedContent, urls);
    const std::optional<Report> report = co_await std::move(sending);
    if (self) {
        setSubmitting(false);
    }
    // The report is local to the coroutine, so the answer reaches the caller even if the draft is
    // gone.
    co_return report.has_value();
}

QCoro::QmlTask FeedbackDraft::submitQml(const QString &title, const QString &content) {
    return submit(title, content);
}

void FeedbackDraft::setSubmitting(bool submitting) {
    submitting_ = submitting;
    Q_EMIT changed();
}

} // namespace quillmarsh
