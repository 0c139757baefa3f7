#pragma once

#include "data/models/rule.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

// The condition step of the rule wizard (also hosted by the condition template wizard): the
// condition tree drawn as nested blocks, each change reported as the root logic and the whole
// new root list. Lists of the tree are named by their group path: the positions of the groups
// from the root (empty: the root list). One condition at a time is made or changed in the
// editing overlay, type, then operator, then value, on a working copy of the node that only a
// commit writes into the tree; a new one may instead come from a condition template.
class RuleConditionStepState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the wizard drawer")
    Q_PROPERTY(QString rootLogic READ rootLogic NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList nodes READ nodes NOTIFY inputsChanged)
    Q_PROPERTY(bool overlayOpen READ overlayOpen NOTIFY overlayChanged)
    Q_PROPERTY(bool undoAvailable READ undoAvailable NOTIFY undoChanged)
    Q_PROPERTY(QString editStep READ editStep NOTIFY overlayChanged)
    Q_PROPERTY(bool isNewNode READ isNewNode NOTIFY overlayChanged)
    Q_PROPERTY(QVariantMap editNode READ editNode NOTIFY overlayChanged)
    Q_PROPERTY(int editIndex READ editIndex NOTIFY overlayChanged)
    Q_PROPERTY(QString inputMode READ inputMode NOTIFY overlayChanged)
    Q_PROPERTY(bool canCommit READ canCommit NOTIFY overlayChanged)
    Q_PROPERTY(QString stepTitleKey READ stepTitleKey NOTIFY overlayChanged)
    Q_PROPERTY(QStringList stepDots READ stepDots NOTIFY overlayChanged)
    Q_PROPERTY(QStringList selectedExtensions READ selectedExtensions NOTIFY overlayChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY overlayChanged)
    Q_PROPERTY(QString ownerUserId READ ownerUserId WRITE setOwnerUserId NOTIFY ownerChanged)
    Q_PROPERTY(QVariantList customGroups READ customGroups NOTIFY groupsChanged)
    Q_PROPERTY(bool groupInputOpen READ groupInputOpen NOTIFY groupsChanged)
    Q_PROPERTY(qint64 groupInputId READ groupInputId NOTIFY groupsChanged)
    Q_PROPERTY(QString newGroupNameText READ newGroupNameText WRITE setNewGroupNameText NOTIFY groupsChanged)
    Q_PROPERTY(QString groupExtensionsText READ groupExtensionsText WRITE setGroupExtensionsText NOTIFY groupsChanged)
public:
    // groupInputId while a new group is being named.
    static constexpr qint64 kNewGroupInput = -1;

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
    // The type a leaf's row shows and the label key it names it by (condition_value_inputs).
    Q_INVOKABLE static QString typeWord(const QString &type);
    Q_INVOKABLE static QString rowLabelKey(const QVariantMap &node);
    // The operator's label key ("opEquals"; "opRegex" for matches); the word itself otherwise.
    Q_INVOKABLE static QString operatorLabelKey(const QString &op);
    // The short text of a row's value; "..." for none.
    Q_INVOKABLE QString formatDisplayValue(const QString &type, const QVariant &value) const;
    // A row's part ("type", "op" or "value") is drawn highlighted while the overlay edits that
    // step of the row at that position in its list (rows at the same position in two lists
    // light up together).
    Q_INVOKABLE bool isPartHighlighted(int index, const QString &part) const;

    // The overlay for a new condition on the type step, in the remembered input mode: without
    // an add list (the wizard's own call) the node or a template's nodes go to the root, and a
    // template's match mode sets the root logic; from the add link of the list at path, into
    // that list.
    Q_INVOKABLE void openNewCondition();
    // Once the step is drawn: the remembered input mode, read again before each new condition.
    Q_INVOKABLE void loadOverlayMode();
    Q_INVOKABLE void addCondition(const QVariantList &path);
    // An existing row at its part ("type", "op" or "value").
    Q_INVOKABLE void editCondition(const QVariantList &path, int index, const QString &part);
    // Closed by cancel, or by leaving the step (which also drops the undo offer).
    Q_INVOKABLE void closeOverlay();
    void discardOverlay();

    const QString &editStep() const { return editStep_; }
    bool isNewNode() const { return isNewNode_; }
    const QVariantMap &editNode() const { return editNode_; }
    // -1 for a new node.
    int editIndex() const { return editIndex_; }
    const QString &inputMode() const { return inputMode_; }
    bool canCommit() const;
    QString stepTitleKey() const;
    // The steps of the node's type: "type", "op" (not for attributes and excluded folders), "value".
    QStringList stepDots() const;
    const QStringList &selectedExtensions() const { return selectedExtensions_; }
    const QString &valueText() const { return valueText_; }

    // The panels of the steps.
    Q_INVOKABLE static QVariantList conditionTypes();
    Q_INVOKABLE static QStringList operatorsFor(const QString &type);
    Q_INVOKABLE static QString operatorDescriptionKey(const QString &op);
    Q_INVOKABLE static QString typeIcon(const QString &type);
    Q_INVOKABLE static QVariantList presetsForType(const QString &type);
    Q_INVOKABLE static QVariantList builtInExtensionGroups();
    Q_INVOKABLE void pickType(const QString &type);
    Q_INVOKABLE void pickOperator(const QString &op);
    Q_INVOKABLE void goBack();
    // The confirm button: the next step, or the commit on the value step when it may.
    Q_INVOKABLE void confirm();
    // A value panel's report.
    Q_INVOKABLE void setNodeValue(const QString &value);
    // The value text box: every edit, and Enter (which commits at once, unchecked); also the
    // folder chosen for an excluded path.
    Q_INVOKABLE void editValueText(const QString &text);
    Q_INVOKABLE void submitValueText(const QString &text);
    // The commit that skips the confirm button's test (a size preset).
    Q_INVOKABLE void commitNow();
    Q_INVOKABLE void setInputMode(const QString &mode);
    // A picked condition template record.
    void selectTemplate(const Rule &record);
    // The template at index of a TemplatePickerTabState, as its card was tapped.
    Q_INVOKABLE void pickTemplate(QObject *picker, int index);

    // The extension picker.
    Q_INVOKABLE bool isExtensionSelected(const QString &word) const;
    Q_INVOKABLE void toggleExtension(const QString &word);
    Q_INVOKABLE bool isGroupTicked(const QStringList &words) const;
    Q_INVOKABLE void toggleGroup(const QStringList &words);

    // The user's file type groups: {"id", "name", "words"}, oldest first.
    const QString &ownerUserId() const { return ownerUserId_; }
    // A change of user loads the groups of the new one.
    void setOwnerUserId(const QString &ownerUserId);
    const QVariantList &customGroups() const { return customGroupRows_; }
    bool groupInputOpen() const { return groupInput_.has_value(); }
    qint64 groupInputId() const { return groupInput_.value_or(0); }
    const QString &newGroupNameText() const { return newGroupNameText_; }
    void setNewGroupNameText(const QString &text);
    const QString &groupExtensionsText() const { return groupExtensionsText_; }
    void setGroupExtensionsText(const QString &text);
    Q_INVOKABLE void openGroupInput(qint64 groupId);
    Q_INVOKABLE void closeGroupInput();
    // Run when the step is drawn, on a change of user and after each group operation.
    Q_INVOKABLE void loadCustomItems();
    Q_INVOKABLE void createNewGroup();
    Q_INVOKABLE void appendExtensionsToGroup(qint64 groupId);
    // The regular expression help links: "tutorial" or "aiChat".
    Q_INVOKABLE static bool openRegexHelp(const QString &which);

Q_SIGNALS:
    void inputsChanged();
    void overlayChanged();
    void undoChanged();
    void treeReported(const QString &rootLogic, const QVariantList &nodes);
    void overlayReported(bool open);
    void ownerChanged();
    void groupsChanged();
    // A condition template that could not be read: the error's text.
    void templateParseFailed(const QString &error);
    // deletedCondition with the removed node's label key (translated by the interface).
    void leafRemoved(const QString &labelKey);

private:
    struct RemovedLeaf {
        QString rootLogic;
        QVariantList rootBefore;
        // The add list of the overlay before and after the removal moved it.
        std::optional<QList<int>> addTargetBefore;
        std::optional<QList<int>> addTargetAfter;
    };

    const QObject *textContext() const;
    // The change action of the list at path.
    void changeList(const QList<int> &path, const QString &logic, const QVariantList &items);
    void setOverlayOpen(bool open);
    void openOverlay(const QString &step, std::optional<QList<int>> addTarget);
    // Keeps the add list of the overlay on the same list when the node at index of the list at
    // listPath is removed.
    void followAddTarget(const QList<int> &listPath, int index);
    // The add list still exists as a group of the tree.
    bool addTargetExists() const;
    void goToStep(const QString &step);
    bool canCommitValue() const;
    void commitValue();
    void commitEdit();
    void resetValueInputs();
    void resetGroupInput();
    void storeGroup(Rule &group);

    QString rootLogic_ = QStringLiteral("AND");
    QVariantList nodes_;
    bool overlayOpen_ = false;
    std::optional<RemovedLeaf> undo_;

    QString editStep_;
    bool isNewNode_ = false;
    QVariantMap editNode_;
    int editIndex_ = -1;
    QList<int> editGroupPath_;
    std::optional<QList<int>> addTarget_;
    QStringList selectedExtensions_;
    QString valueText_;
    QString inputMode_ = QStringLiteral("manual");
    QString ownerUserId_;
    QList<Rule> customGroups_;
    QVariantList customGroupRows_;
    std::optional<qint64> groupInput_;
    QString newGroupNameText_;
    QString groupExtensionsText_;
};

} // namespace quillmarsh
