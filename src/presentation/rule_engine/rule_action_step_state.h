#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

// The action step of the rule wizard (also the action list of the action template wizard): the
// chain of actions as cards, the entries that can never run because an earlier one ends the
// chain, deletion with an undo offer and the cleanup of blocked entries. Each change is reported
// as the whole new chain. The editing overlay reaches the step through openNewEntry, openEntry,
// commitNewEntry, replaceEntry and appendTemplateEntries.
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

    // Entry points of the editing overlay.
    Q_INVOKABLE void openNewEntry();
    Q_INVOKABLE void openEntry(int index);
    // Once drawn: an empty chain without an open overlay opens a new entry by itself.
    Q_INVOKABLE void start();
    Q_INVOKABLE void setOverlayOpen(bool open);
    void discardOverlay();

Q_SIGNALS:
    void inputsChanged();
    void overlayChanged();
    void undoChanged();
    void entriesReported(const QVariantList &entries);
    void overlayReported(bool open);
    void newEntryRequested();
    void editRequested(int index, const QVariantMap &entry);
    // actDeleted with its {name}.
    void entryDeleted(const QString &name);

private:
    struct DeletedEntry {
        QVariantList chainAfter;
        int position = 0;
        QVariantMap entry;
    };

    QString t(const QString &key) const;
    QString deletedName(const QVariantMap &entry) const;

    QVariantList entries_;
    bool overlayOpen_ = false;
    std::optional<DeletedEntry> undo_;
};

} // namespace quillmarsh
