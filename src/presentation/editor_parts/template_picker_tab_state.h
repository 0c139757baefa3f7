#pragma once

#include "data/models/rule.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The template body of the condition and action overlays: the owner's condition templates
// ("condition") or action templates (any other kind) from the store, loading, failed with a
// retry, empty, or as cards; a tapped card hands its record to the step.
class TemplatePickerTabState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString templateKind READ templateKind WRITE setTemplateKind NOTIFY inputsChanged)
    Q_PROPERTY(QString ownerId READ ownerId WRITE setOwnerId NOTIFY inputsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY stateChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY inputsChanged)
public:
    explicit TemplatePickerTabState(QObject *parent = nullptr);

    const QString &templateKind() const { return templateKind_; }
    void setTemplateKind(const QString &kind);
    const QString &ownerId() const { return ownerId_; }
    void setOwnerId(const QString &ownerId);
    bool loading() const { return loading_; }
    bool hasError() const { return error_.has_value(); }
    QString error() const { return error_.value_or(QString()); }
    const QList<Rule> &templates() const { return templates_; }
    // One map per template: {"name", "description", "isCondition"}.
    QVariantList cards() const;
    // The card of one listed record; a record the picker cannot read as a template of either
    // kind shows the fixed name "未知模板" with the condition template icon and no description.
    static QVariantMap templateCard(const Rule &record);
    // The empty state's fixed texts, the same in both languages.
    QString emptyTitle() const;
    QString emptyHint() const;

    // Run when the picker is made and by the retry button.
    Q_INVOKABLE void loadTemplates();
    Q_INVOKABLE void select(int index);
    // The template at index of a picker handed over from the interface; none for anything else.
    static const Rule *templateOf(QObject *picker, int index);

Q_SIGNALS:
    void inputsChanged();
    void stateChanged();
    void templateSelected(const quillmarsh::Rule &record);

private:
    bool isConditionKind() const;

    QString templateKind_ = QStringLiteral("condition");
    QString ownerId_;
    QList<Rule> templates_;
    bool loading_ = true;
    std::optional<QString> error_;
};

} // namespace quillmarsh
