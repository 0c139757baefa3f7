#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

// The condition step of the rule wizard (also hosted by the condition template wizard): the
// condition tree drawn as nested blocks, each change reported as the root logic and the whole
// new root list. Lists of the tree are named by their group path: the positions of the groups
// from the root (empty: the root list). The editing overlay of a condition reaches the step
// through openNewCondition, editCondition and addNewItem.
class RuleConditionStepState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the wizard drawer")
    Q_PROPERTY(QString rootLogic READ rootLogic NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList nodes READ nodes NOTIFY inputsChanged)
    Q_PROPERTY(bool overlayOpen READ overlayOpen NOTIFY overlayChanged)
    Q_PROPERTY(bool undoAvailable READ undoAvailable NOTIFY undoChanged)
public:
    explicit RuleConditionStepState(QObject *parent = nullptr);

    void setInputs(const QString &rootLogic, const QVariantList &nodes);
    const QString &rootLogic() const { return rootLogic_; }
    const QVariantList &nodes() const { return nodes_; }
    bool overlayOpen() const { return overlayOpen_; }
    bool undoAvailable() const { return undo_.has_value(); }

    // A tap on the badge of the list at path: "OR" becomes "AND", any other logic "OR".
    Q_INVOKABLE void toggleLogic(const QVariantList &path);
    Q_INVOKABLE void addSubGroup();
    // A group's own delete button: the group and all it holds go, without undo.
    Q_INVOKABLE void removeGroup(const QVariantList &path);
    // A row's delete button; the notice deletedCondition with an undo offer follows.
    Q_INVOKABLE void removeLeaf(const QVariantList &path, int index);
    Q_INVOKABLE void undoRemoval();
    Q_INVOKABLE void dismissUndo();
    // Appends the node to the list at path as the tree stands now.
    Q_INVOKABLE void addNewItem(const QVariantList &path, const QVariantMap &node);

    // The list at path and its logic, as drawn.
    Q_INVOKABLE QVariantList itemsAt(const QVariantList &path) const;
    Q_INVOKABLE QString logicAt(const QVariantList &path) const;
    Q_INVOKABLE static bool hasOperatorStep(const QString &type);
    // The operator's label key ("opEquals"; "opRegex" for matches); the word itself otherwise.
    Q_INVOKABLE static QString operatorLabelKey(const QString &op);
    // The short text of a row's value; "..." for none.
    Q_INVOKABLE QString formatDisplayValue(const QString &type, const QVariant &value) const;

    // Entry points of the editing overlay: a new condition on the type step for the list at
    // path (the root when empty), or an existing row at its part ("type", "op" or "value").
    Q_INVOKABLE void openNewCondition(const QVariantList &path = {});
    Q_INVOKABLE void editCondition(const QVariantList &path, int index, const QString &part);
    // The overlay tells when it opens and closes; leaving the step discards it.
    Q_INVOKABLE void setOverlayOpen(bool open);
    void discardOverlay();

Q_SIGNALS:
    void inputsChanged();
    void overlayChanged();
    void undoChanged();
    void treeReported(const QString &rootLogic, const QVariantList &nodes);
    void overlayReported(bool open);
    void newConditionRequested(const QVariantList &path);
    void editRequested(const QVariantList &path, int index, const QString &part);
    // deletedCondition with the removed node's label key (translated by the interface).
    void leafRemoved(const QString &labelKey);

private:
    struct RemovedLeaf {
        QString rootLogic;
        QVariantList rootBefore;
    };

    const QObject *textContext() const;
    // The change action of the list at path.
    void changeList(const QList<int> &path, const QString &logic, const QVariantList &items);

    QString rootLogic_ = QStringLiteral("AND");
    QVariantList nodes_;
    bool overlayOpen_ = false;
    std::optional<RemovedLeaf> undo_;
};

} // namespace quillmarsh
