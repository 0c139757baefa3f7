#pragma once

#include "data/services/api/report_records.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

namespace quillmarsh {

// The feedback list: the first page of the user's reports over ReportApi, which never raises;
// a failed load keeps what was shown. Loading clears the unread-reply dot first.
class FeedbackPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariantList reports READ reportRows NOTIFY changed)
public:
    static constexpr int kPageSize = 20;

    explicit FeedbackPageModel(QObject *parent = nullptr);

    bool isLoading() const { return isLoading_; }
    const QList<Report> &reports() const { return reports_; }

    QCoro::Task<void> load();
    // Starts load(); with showRing the list gives way to the progress ring until it ends.
    Q_INVOKABLE void reload(bool showRing);
    // Deletes the report and, when the service confirms, loads the list again.
    QCoro::Task<bool> remove(qint64 reportId);
    Q_INVOKABLE QCoro::QmlTask removeQml(qint64 reportId);
    // Shows reports in the service's JSON form as if loaded (the page galleries).
    Q_INVOKABLE void showJson(const QString &json);

Q_SIGNALS:
    void changed();

private:
    QVariantList reportRows() const;

    QList<Report> reports_;
    bool isLoading_ = true;
};

} // namespace quillmarsh
