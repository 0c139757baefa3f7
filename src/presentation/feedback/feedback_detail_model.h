#pragma once

#include "data/services/api/report_records.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

#include <optional>

namespace quillmarsh {

// One report with its thread, and the follow-up messages the user writes to it.
class FeedbackDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 reportId READ reportId WRITE setReportId NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // No reply bar for a closed report.
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    explicit FeedbackDetailModel(QObject *parent = nullptr);

    qint64 reportId() const { return reportId_; }
    void setReportId(qint64 id);
    bool isLoading() const { return isLoading_; }
    bool found() const { return report_.has_value(); }
    QString title() const { return report_ ? report_->title : QString(); }
    bool closed() const { return report_ && report_->status == QLatin1String("closed"); }
    QVariantList entries() const;

    QCoro::Task<void> load();
    Q_INVOKABLE void reload();
    // Sends the trimmed text (nothing for an empty one), then loads the thread again; answers
    // whether anything was sent.
    QCoro::Task<bool> reply(QString text);
    Q_INVOKABLE QCoro::QmlTask replyQml(const QString &text);
    // Shows a report in the service's JSON form as if loaded (the page galleries).
    Q_INVOKABLE void showJson(const QString &json);

Q_SIGNALS:
    void changed();

private:
    qint64 reportId_ = 0;
    bool isLoading_ = true;
    std::optional<Report> report_;
};

} // namespace quillmarsh
