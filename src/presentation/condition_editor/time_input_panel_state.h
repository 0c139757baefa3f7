#pragma once

#include <QDate>
#include "presentation/editor_parts/panel_value.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The value panel of a modified or created time condition: a number of days back (relative
// mode) or a date. Edits report the box's text as typed; switching the mode reports "7" or
// today's date.
class TimeInputPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY displayChanged)
    Q_PROPERTY(QString text READ text NOTIFY displayChanged)
    Q_PROPERTY(bool isRelative READ isRelative NOTIFY displayChanged)
    Q_PROPERTY(QVariantList quickPicks READ quickPicks CONSTANT)
public:
    explicit TimeInputPanelState(QObject *parent = nullptr);

    const QString &value() const { return value_.text(); }
    // Read again only when the value differs from the one given before.
    void setValue(const QString &value);
    const QString &text() const { return text_; }
    bool isRelative() const { return isRelative_; }
    // The chips under the days box: maps {"labelKey", "days"}.
    static QVariantList quickPicks();

    // The text key of the operator's label; an operator outside the table unchanged.
    Q_INVOKABLE static QString operatorLabel(const QString &op);

    Q_INVOKABLE void editText(const QString &text);
    Q_INVOKABLE void pickRelative();
    Q_INVOKABLE void pickSpecificDate();
    // The specific-date tab on the given day.
    void pickSpecificDate(const QDate &today);

Q_SIGNALS:
    void displayChanged();
    void valueReported(const QString &value);

private:
    void initValue();
    void switchMode(bool relative, const QString &text);

    PanelValue value_;
    QString text_;
    bool isRelative_ = false;
};

} // namespace quillmarsh
