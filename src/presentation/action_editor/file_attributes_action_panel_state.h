#pragma once

#include "presentation/editor_parts/panel_value.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The panel of an attributes action: for read-only and hidden, "add", "remove" or not set
// (the empty text; written as "ignore"). A stored mode outside these stays as it is, ticked
// with no pill chosen, until a pill is tapped.
class FileAttributesActionPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY modesChanged)
    Q_PROPERTY(QString readOnlyMode READ readOnlyMode NOTIFY modesChanged)
    Q_PROPERTY(QString hiddenMode READ hiddenMode NOTIFY modesChanged)
public:
    explicit FileAttributesActionPanelState(QObject *parent = nullptr);

    const QString &value() const { return value_.text(); }
    // Read again only when the value differs from the one given before.
    void setValue(const QString &value);
    const QString &readOnlyMode() const { return readOnlyMode_; }
    const QString &hiddenMode() const { return hiddenMode_; }

    // attribute: "readOnly" or "hidden". Ticking sets "remove", clearing unsets.
    Q_INVOKABLE void setChecked(const QString &attribute, bool checked);
    // A pill: "add" or "remove".
    Q_INVOKABLE void setMode(const QString &attribute, const QString &mode);

Q_SIGNALS:
    void modesChanged();
    void valueReported(const QString &value);

private:
    void parseValue();
    void updateValue();

    PanelValue value_;
    QString readOnlyMode_;
    QString hiddenMode_;
};

} // namespace quillmarsh
