#pragma once

#include "data/models/rule.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

// The action step of the rule wizard (also the action list of the action template wizard): the
// chain of actions as cards, the entries that can never run because an earlier one ends the
// chain, deletion with an undo offer and the cleanup of blocked entries. Each change is reported
// as the whole new chain. One entry at a time is made or changed in the editing overlay, on a
// working copy that only a commit puts into the chain; a template's actions may be appended
// instead. The editors' text boxes (target folders, sub-folder, base path, folder name, unzip
// target, rename template) keep their texts across entries and are copied into the working
// copy before each check and commit.
class RuleActionStepState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the wizard drawer")
    Q_PROPERTY(QVariantList entries READ entries NOTIFY inputsChanged)
    Q_PROPERTY(int terminalIndex READ terminalIndex NOTIFY inputsChanged)
    Q_PROPERTY(bool hasBlockedActions READ hasBlockedActions NOTIFY inputsChanged)
    Q_PROPERTY(bool overlayOpen READ overlayOpen NOTIFY overlayChanged)
    Q_PROPERTY(bool undoAvailable READ undoAvailable NOTIFY undoChanged)
    Q_PROPERTY(QVariantList typeList READ typeList CONSTANT)
    Q_PROPERTY(QString editStep READ editStep NOTIFY overlayChanged)
    Q_PROPERTY(bool isNewEntry READ isNewEntry NOTIFY overlayChanged)
    Q_PROPERTY(QVariantMap editEntry READ editEntry NOTIFY overlayChanged)
    Q_PROPERTY(QVariantMap editParams READ editParams NOTIFY overlayChanged)
    Q_PROPERTY(QString editType READ editType NOTIFY overlayChanged)
    Q_PROPERTY(QString inputMode READ inputMode NOTIFY overlayChanged)
    Q_PROPERTY(bool canCommit READ canCommit NOTIFY overlayChanged)
    Q_PROPERTY(QString confirmTooltipKey READ confirmTooltipKey NOTIFY overlayChanged)
    Q_PROPERTY(QString backTooltipKey READ backTooltipKey NOTIFY overlayChanged)
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY overlayChanged)
    Q_PROPERTY(QString pickerUserId READ pickerUserId WRITE setPickerUserId NOTIFY overlayChanged)
    Q_PROPERTY(QStringList recentPaths READ recentPaths NOTIFY recentPathsChanged)
public:
    explicit RuleActionStepState(QObject *parent = nullptr);

    void setEntries(const QVariantList &entries);
    const QVariantList &entries() const { return entries_; }
    bool overlayOpen() const { return overlayOpen_; }
    bool undoAvailable() const { return undo_.has_value(); }

    // The first entry that ends the chain (as the executor decides), or -1; entries after it
    // are blocked.
    int terminalIndex() const;
    Q_INVOKABLE bool isBlocked(int index) const;
    bool hasBlockedActions() const;

    // A committed new entry goes where the chain ends (before its first terminal entry), or at
    // the end; it gets an id when it has none.
    Q_INVOKABLE void commitNewEntry(const QVariantMap &entry);
    Q_INVOKABLE void replaceEntry(const QVariantMap &entry);
    // A template's entries go at the end, also after a terminal entry.
    Q_INVOKABLE void appendTemplateEntries(const QVariantList &entries);
    // The card's delete mark; the notice actDeleted with an undo offer follows.
    Q_INVOKABLE void deleteEntry(int index);
    Q_INVOKABLE void undoDeletion();
    Q_INVOKABLE void dismissUndo();
    // Keeps the chain up to its first terminal entry.
    Q_INVOKABLE void cleanup();

    // The type list: {"type", "symbol", "labelKey", "descriptionKey"} per offered type.
    static QVariantList typeList();
    Q_INVOKABLE QString summary(const QVariantMap &entry) const;
    QString fileAttributesSummary(const QVariantMap &params) const;
    Q_INVOKABLE QString labelFromType(const QString &type) const;
    Q_INVOKABLE static QString actionIcon(const QVariantMap &entry);

    // The editing overlay: a new entry in the remembered input mode, or the entry at index
    // (not a blocked one) on its core page.
    Q_INVOKABLE void openNewEntry();
    Q_INVOKABLE void openEntry(int index);
    // Once drawn: an empty chain without an open overlay opens a new entry by itself.
    Q_INVOKABLE void start();
    // Cancel; also leaving the step (which drops the undo offer too).
    Q_INVOKABLE void closeOverlay();
    void discardOverlay();

    const QString &editStep() const { return editStep_; }
    bool isNewEntry() const { return isNewEntry_; }
    const QVariantMap &editEntry() const { return editEntry_; }
    QVariantMap editParams() const;
    QString editType() const;
    const QString &inputMode() const { return inputMode_; }
    // Judged on the parameters with the text boxes' texts copied in.
    bool canCommit() const;
    QString confirmTooltipKey() const;
    QString backTooltipKey() const;
    bool backEnabled() const;
    const QString &pickerUserId() const { return pickerUserId_; }
    void setPickerUserId(const QString &userId);
    Q_INVOKABLE static bool hasAdvancedStep(const QString &type);

    Q_INVOKABLE void setInputMode(const QString &mode);
    Q_INVOKABLE void pickActionType(const QString &type);
    Q_INVOKABLE void back();
    // Confirm: on to the advanced page (unzip), else the commit.
    Q_INVOKABLE void confirm();
    // A picked action template record.
    void selectTemplate(const Rule &record);
    // The template at index of a TemplatePickerTabState, as its card was tapped.
    Q_INVOKABLE void pickTemplate(QObject *picker, int index);

    // The editors. A copy of the parameters with the key set replaces them.
    Q_INVOKABLE void updateEditParam(const QString &key, const QVariant &value);
    // The text boxes: "moveTarget", "subPath", "basePath", "folderName", "unzipTarget",
    // "template"; an edit also sets the parameter the box stands for.
    Q_INVOKABLE QString persistentText(const QString &box) const;
    Q_INVOKABLE void editPersistentText(const QString &box, const QString &text);
    // A folder chosen in the picker for the box: set, then recorded as a common folder.
    Q_INVOKABLE void folderPicked(const QString &box, const QString &path);
    // A recent folder's chip: set, without touching the common folders.
    Q_INVOKABLE void pickRecentPath(const QString &box, const QString &path);
    const QStringList &recentPaths() const { return recentPaths_; }
    Q_INVOKABLE void loadRecentPaths();
    Q_INVOKABLE static QString pathLabel(const QString &path);

    // The block editor of a template parameter ("subPath", "folderName", "template").
    Q_INVOKABLE QVariantList templateBlocks(const QString &key) const;
    Q_INVOKABLE QString segmentText(const QString &boxKey) const;
    // A keystroke in a box: answers {"text", "caret"} after forbidden characters are removed.
    Q_INVOKABLE QVariantMap editSegment(const QString &key, const QString &boxKey, const QString &text, int caret);
    Q_INVOKABLE void addDynamicBlock(const QString &key, const QString &token);
    Q_INVOKABLE void removeDynamicBlock(const QString &key, const QString &token);
    Q_INVOKABLE void applyPreset(const QString &key, const QString &templateText);
    Q_INVOKABLE static QStringList chipTokens(bool renameMode);
    Q_INVOKABLE static QString tokenLabelKey(const QString &token);
    Q_INVOKABLE QString previewOf(const QString &templateText, bool renameMode) const;
    // {"labelKey", "template"} of the sub-folder, create-folder and rename presets.
    Q_INVOKABLE QVariantList presetsFor(const QString &key) const;

    // Switches of the editors.
    Q_INVOKABLE void setSubPathEnabled(bool on);
    Q_INVOKABLE void setRegexEnabled(bool on);
    Q_INVOKABLE void editRegex(const QString &text);
    Q_INVOKABLE void editRegexReplace(const QString &text);
    Q_INVOKABLE void setTemplateEnabled(bool on);
    // The attribute panel's value, and its reports read back into the parameters.
    Q_INVOKABLE QString attributesPanelValue() const;
    Q_INVOKABLE void applyAttributesReport(const QString &value);

Q_SIGNALS:
    void inputsChanged();
    void overlayChanged();
    void undoChanged();
    void entriesReported(const QVariantList &entries);
    void overlayReported(bool open);
    void recentPathsChanged();
    // An action template whose actions could not be turned into entries: the error's text.
    void templateParseFailed(const QString &error);
    // actDeleted with its {name}.
    void entryDeleted(const QString &name);

private:
    struct DeletedEntry {
        QVariantList chainAfter;
        int position = 0;
        QVariantMap entry;
    };

    QString t(const QString &key) const;
    void setOverlayOpen(bool open);
    QVariantMap syncedParams() const;
    void syncEditItemParams();
    void commitEdit();
    void setTemplateParam(const QString &key, const QString &value);
    QString deletedName(const QVariantMap &entry) const;

    QVariantList entries_;
    bool overlayOpen_ = false;
    std::optional<DeletedEntry> undo_;

    QString editStep_;
    bool isNewEntry_ = false;
    QVariantMap editEntry_;
    int editIndex_ = -1;
    QString inputMode_ = QStringLiteral("manual");
    QString pickerUserId_;
    QHash<QString, QString> persistent_;
    QHash<QString, QString> segmentBoxes_;
    QStringList recentPaths_;
};

} // namespace quillmarsh
