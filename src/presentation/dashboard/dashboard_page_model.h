#pragma once

#include "presentation/view_models/dashboard_view_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The rules of the home page over a DashboardViewModel: the success rate and its colour, the
// label and colour of a recent record, its time, and the shortcuts to other pages. Colours come
// back as names of the page's palette, texts as keys.
class DashboardPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *dashboardViewModel READ dashboardViewModelObject WRITE setDashboardViewModelObject NOTIFY changed)
    Q_PROPERTY(int successRate READ successRate NOTIFY changed)
    Q_PROPERTY(QString successRateColor READ successRateColor NOTIFY changed)
    Q_PROPERTY(QVariantMap palette READ palette NOTIFY changed)
public:
    explicit DashboardPageModel(QObject *parent = nullptr);

    void setDashboardViewModel(DashboardViewModel *model);
    int successRate() const;
    QString successRateColor() const;
    QVariantMap palette() const;

    // successCount of totalCount in whole percent, halves rounded away from zero; 0 without records.
    static int successRate(qint64 successCount, qint64 totalCount);
    // "green" from 90, "orange" from 70, "red" below.
    static QString rateColor(int rate);
    // A recent record's {"labelKey", "color"}.
    Q_INVOKABLE static QVariantMap activity(const QString &actionType, bool success);
    Q_INVOKABLE static QString timeText(const QDateTime &timestamp);
    // Shows the page of that navigation index.
    Q_INVOKABLE static void openPage(int index);

Q_SIGNALS:
    void changed();

private:
    QObject *dashboardViewModelObject() const;
    void setDashboardViewModelObject(QObject *model);

    QPointer<DashboardViewModel> dashboard_;
};

} // namespace quillmarsh
