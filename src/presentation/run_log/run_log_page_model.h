#pragma once

#include "presentation/view_models/log_view_model.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

namespace quillmarsh {

// The rules of the run log page over a LogViewModel: which main area shows, the column widths
// shared by head and rows, the filter buttons' state, the chips, the status bar's figures, the
// record tags and error texts. Texts come back as keys for the page to look up.
class RunLogPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *logViewModel READ logViewModelObject WRITE setLogViewModelObject NOTIFY changed)
    // "loading", "empty" (no records, no filter), "emptyFiltered" or "table". A load shows as
    // "loading" only once it outlasts the turn of the event loop it began in: one that ends
    // within it is never drawn, and the page keeps the area it shows.
    Q_PROPERTY(QString mainArea READ mainArea NOTIFY changed)
    Q_PROPERTY(bool timeFilterActive READ timeFilterActive NOTIFY changed)
    // The start date filter's day as {year, month (1-12), day} in local time; empty without one.
    Q_PROPERTY(QVariantMap startDay READ startDay NOTIFY changed)
    Q_PROPERTY(bool ruleFilterActive READ ruleFilterActive NOTIFY changed)
    Q_PROPERTY(bool fileFilterActive READ fileFilterActive NOTIFY changed)
    Q_PROPERTY(bool actionFilterActive READ actionFilterActive NOTIFY changed)
    // One {"labelKey", "rest"} per active filter; a status chip has no rest.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool showsRawCount READ showsRawCount NOTIFY changed)
    Q_PROPERTY(qint64 failCount READ failCount NOTIFY changed)
    Q_PROPERTY(QString failColor READ failColor NOTIFY changed)
    Q_PROPERTY(QVariantList pageSizes READ pageSizes CONSTANT)
    // Changes with the theme only, so the rows' tag colours are not evaluated again on every load.
    Q_PROPERTY(QVariantMap palette READ palette NOTIFY paletteChanged)
public:
    explicit RunLogPageModel(QObject *parent = nullptr);

    LogViewModel *logViewModel() const { return logs_; }
    void setLogViewModel(LogViewModel *model);

    QString mainArea() const;
    bool timeFilterActive() const;
    QVariantMap startDay() const;
    bool ruleFilterActive() const;
    bool fileFilterActive() const;
    bool actionFilterActive() const;
    QVariantList chips() const;
    bool showsRawCount() const;
    qint64 failCount() const;
    QString failColor() const;
    static QVariantList pageSizes();
    QVariantMap palette() const;

    // The widths of the six columns for a table of the given width: the stored widths, the
    // change column taking what the others leave.
    Q_INVOKABLE QVariantMap columnWidths(double tableWidth) const;
    // One movement of a column's handle: the width grows by dx and is stored at once when the
    // result is above 50; false when the movement is ignored.
    Q_INVOKABLE static bool dragColumn(const QString &column, double dx);

    // The key of a failed record's error text; empty for no error.
    Q_INVOKABLE static QString errorKey(const QString &error);
    // A record's tag: {"labelKey", "undone", "color"} with the colour's palette name.
    Q_INVOKABLE static QVariantMap actionTag(const QString &actionType, bool success, bool undone);
    Q_INVOKABLE static QString timeText(const QDateTime &timestamp);

    // The start date filter: the chosen day from 00:00 local time (month 1-12).
    Q_INVOKABLE void setStartDay(int year, int month, int day);
    Q_INVOKABLE void clearStartDate();
    // Stores the page size and reloads with it.
    Q_INVOKABLE QCoro::QmlTask choosePageSize(int size);
    // Reloads with the stored page size as the limit.
    Q_INVOKABLE QCoro::QmlTask reload();

Q_SIGNALS:
    void changed();
    void paletteChanged();

private:
    QObject *logViewModelObject() const;
    void setLogViewModelObject(QObject *model);

    void followLoading();

    QPointer<LogViewModel> logs_;
    bool loadOutlastedTurn_ = false;
};

} // namespace quillmarsh
