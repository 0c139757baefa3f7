#pragma once

#include "presentation/editor_parts/panel_value.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The value panel of a file attributes condition: read-only and hidden, each "true" (the file
// must have it), "false" (it must not) or "ignore". The value is the JSON object
// {"readOnly":"…","hidden":"…"} written without spaces.
class FileAttributesPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY statesChanged)
    Q_PROPERTY(QString readOnly READ readOnly NOTIFY statesChanged)
    Q_PROPERTY(QString hidden READ hidden NOTIFY statesChanged)
public:
    explicit FileAttributesPanelState(QObject *parent = nullptr);

    const QString &value() const { return value_.text(); }
    // Read again only when the value differs from the one given before.
    void setValue(const QString &value);
    const QString &readOnly() const { return readOnly_; }
    const QString &hidden() const { return hidden_; }

    // attribute: "readOnly" or "hidden". Ticking requires the attribute to be absent ("false"),
    // clearing ignores it.
    Q_INVOKABLE void setChecked(const QString &attribute, bool checked);
    // The switch: "true" when on, "false" when off.
    Q_INVOKABLE void setRequired(const QString &attribute, bool required);

Q_SIGNALS:
    void statesChanged();
    void valueReported(const QString &value);

private:
    void parseValue();
    void setState(const QString &attribute, const QString &state);
    void updateValue();

    PanelValue value_;
    QString readOnly_ = QStringLiteral("ignore");
    QString hidden_ = QStringLiteral("ignore");
};

} // namespace quillmarsh
