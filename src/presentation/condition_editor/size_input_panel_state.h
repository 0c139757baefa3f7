#pragma once

#include "presentation/editor_parts/panel_value.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The value panel of a size condition: a whole number with one of the units KB, MB and GB,
// and preset chips. Every edit reports the whole new value text; a preset reports its own
// value and asks for the condition to be committed at once.
class SizeInputPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY displayChanged)
    Q_PROPERTY(QString numberText READ numberText NOTIFY displayChanged)
    Q_PROPERTY(QString unit READ unit NOTIFY displayChanged)
    Q_PROPERTY(QVariantList presets READ presets WRITE setPresets NOTIFY presetsChanged)
public:
    explicit SizeInputPanelState(QObject *parent = nullptr);

    const QString &value() const { return value_.text(); }
    // Read again only when the value differs from the one given before.
    void setValue(const QString &value);
    const QString &numberText() const { return numberText_; }
    const QString &unit() const { return unit_; }
    const QVariantList &presets() const { return presets_; }
    void setPresets(const QVariantList &presets);

    Q_INVOKABLE void editNumber(const QString &text);
    Q_INVOKABLE void pickUnit(const QString &unit);
    Q_INVOKABLE void pickPreset(int index);

Q_SIGNALS:
    void displayChanged();
    void presetsChanged();
    void valueReported(const QString &value);
    void commitRequested();

private:
    void parseValue();
    void report(const QString &value);

    PanelValue value_;
    QString numberText_ = QStringLiteral("0");
    QString unit_ = QStringLiteral("MB");
    QVariantList presets_;
};

} // namespace quillmarsh
