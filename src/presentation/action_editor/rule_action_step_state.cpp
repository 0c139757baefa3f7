/*
 * Turns edits of an action chain into a proposed new chain, and single entries into the texts
 * their cards show. The editing methods here copy entries_, change the copy and emit it through
 * entriesReported; here only setEntries stores a chain, so the receiver must hand the result back
 * before the next edit, or that edit starts from the old chain. Entries are matched by their id,
 * while blocking depends on the position after the first terminal entry. A deletion also stays in
 * undo_ until it is undone, dismissed or replaced by a later one.
 */
#include "presentation/action_editor/rule_action_step_state.h"

#include "l10n/app_localizations.h"
#include "presentation/action_editor/rule_action_catalog.h"

#include <QUuid>

namespace quillmarsh {

namespace {

const QString kId = QStringLiteral("id");
const QString kType = QStringLiteral("type");
const QString kParams = QStringLiteral("params");

// A parameter's text; none when missing or null.
std::optional<QString> param(const QVariantMap &params, const char *key) {
    const QVariant value = params.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    // An empty text counts as present, so the value_or fallbacks in summary apply only to a
    // missing or null parameter.
    return value.toString();
}

QVariantMap withId(QVariantMap entry) {
    if (entry.value(kId).toString().isEmpty()) {
        entry[kId] = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return entry;
}

} // namespace

RuleActionStepState::RuleActionStepState(QObject *parent) : QObject(parent) {}

void RuleActionStepState::setEntries(const QVariantList &entries) {
    entries_ = entries;
    Q_EMIT inputsChanged();
}

int RuleActionStepState::terminalIndex() const {
    return rule_action_catalog::firstTerminalIndex(entries_);
}

bool RuleActionStepState::isBlocked(int index) const {
    const int terminal = terminalIndex();
    // Without a terminal entry the index is -1, which must be ruled out first: every valid index
    // is greater, so the whole chain would count as blocked.
    return terminal >= 0 && index > terminal;
}

bool RuleActionStepState::hasBlockedActions() const {
    const int terminal = terminalIndex();
    return terminal >= 0 && terminal < entries_.size() - 1;
}

void RuleActionStepState::commitNewEntry(const QVariantMap &entry) {
    QVariantList chain = entries_;
    const int terminal = terminalIndex();
    // Inserting at the terminal's own index moves it one place on: with a terminal at 1, the new
    // entry takes 1 and the terminal becomes 2, so the new entry is not blocked by it.
    chain.insert(terminal >= 0 ? terminal : chain.size(), withId(entry));
    Q_EMIT entriesReported(chain);
}

void RuleActionStepState::replaceEntry(const QVariantMap &entry) {
    QVariantList chain = entries_;
    for (QVariant &value : chain) {
        if (value.toMap().value(kId) == entry.value(kId)) {
            value = entry;
        }
    }
    Q_EMIT entriesReported(chain);
}

void RuleActionStepState::appendTemplateEntries(const QVariantList &entries) {
    QVariantList chain = entries_;
    for (const QVariant &entry : entries) {
        chain.append(withId(entry.toMap()));
    }
    Q_EMIT entriesReported(chain);
}

void RuleActionStepState::deleteEntry(int index) {
    if (index < 0 || index >= entries_.size()) {
        return;
    }
    // A copy, so the name can still be built after the signals below, whose receivers may call
    // setEntries and replace entries_.
    const QVariantMap entry = entries_.at(index).toMap();
    QVariantList chain;
    for (const QVariant &value : entries_) {
        if (value.toMap().value(kId) != entry.value(kId)) {
            chain.append(value);
        }
    }
    // Stored before the signals, so a receiver that reads undoAvailable finds the offer. An
    // earlier offer is overwritten: only the last deletion can be undone.
    undo_ = DeletedEntry{chain, index, entry};
    Q_EMIT entriesReported(chain);
    Q_EMIT undoChanged();
    Q_EMIT entryDeleted(deletedName(entry));
}

void RuleActionStepState::undoDeletion() {
    if (!undo_) {
        return;
    }
    // Copied out because reset destroys the stored value; the reset comes before the signals so
    // that their receivers already see undoAvailable as false.
    DeletedEntry deleted = *undo_;
    undo_.reset();
    // The base is the chain kept at deletion. Deleting index 1 of three leaves two entries, and
    // min(1, 2) puts it back at 1. The limit matters when several entries shared the id: the chain
    // can then be shorter than the position, and insert must not go past the end.
    deleted.chainAfter.insert(std::min<qsizetype>(deleted.position, deleted.chainAfter.size()), deleted.entry);
    Q_EMIT undoChanged();
    Q_EMIT entriesReported(deleted.chainAfter);
}

void RuleActionStepState::dismissUndo() {
    undo_.reset();
    Q_EMIT undoChanged();
}

void RuleActionStepState::cleanup() {
    const int terminal = terminalIndex();
    if (terminal >= 0) {
        // With a terminal at 1 in a chain of four, mid(0, 2) keeps entries 0 and 1. Without a
        // terminal nothing is reported.
        Q_EMIT entriesReported(entries_.mid(0, terminal + 1));
    }
}

QVariantList RuleActionStepState::typeList() {
    QVariantList list;
    for (const QString &type : rule_action_catalog::offeredTypes()) {
        list.append(QVariantMap{{QStringLiteral("type"), type},
                                {QStringLiteral("symbol"), rule_action_catalog::symbol(type)},
                                {QStringLiteral("labelKey"), rule_action_catalog::labelKey(type)},
                                {QStringLiteral("descriptionKey"), rule_action_catalog::descriptionKey(type)}});
    }
    return list;
}

QString RuleActionStepState::summary(const QVariantMap &entry) const {
    // Lower case lets moveFile and movefile take the same branch, so the types compared below must
    // be written in lower case. A type without a branch gets an empty summary.
    const QString type = entry.value(kType).toString().toLower();
    const QVariantMap params = entry.value(kParams).toMap();
    const QString notSet = t(QStringLiteral("actSummaryNotSpecified"));
    if (type == QStringLiteral("movefile") || type == QStringLiteral("copyfile")) {
        const QString lead = t(type == QStringLiteral("movefile") ? QStringLiteral("actSummaryMoveTo") : QStringLiteral("actSummaryCopyTo"));
        const QString subPath = param(params, "subPath").value_or(QString());
        return lead + QStringLiteral(": ") + param(params, "target").value_or(notSet) +
               (subPath.isEmpty() ? QString() : QStringLiteral("/") + subPath);
    }
    if (type == QStringLiteral("renamefile")) {
        return t(QStringLiteral("actSummaryNewName")) + QStringLiteral(": ") +
               param(params, "template").value_or(u'[' + t(QStringLiteral("actVarOrigNameLabel")) + u']');
    }
    if (type == QStringLiteral("unzip")) {
        // An absent parameter equals no text, so an unset targetMode falls to the current folder,
        // just as an unset mode of deletefile falls to the recycle bin.
        const QString where = param(params, "targetMode") == QStringLiteral("custom")
                                  ? param(params, "target").value_or(t(QStringLiteral("actSummaryTargetDir")))
                                  : t(QStringLiteral("actSummaryCurFolder"));
        return t(QStringLiteral("actSummaryExtractTo")) + QStringLiteral(": ") + where;
    }
    if (type == QStringLiteral("compress")) {
        return t(QStringLiteral("actSummaryCompressTo")) + QStringLiteral(": ") +
               param(params, "format").value_or(QStringLiteral("zip")).toUpper();
    }
    if (type == QStringLiteral("deletefile")) {
        return t(QStringLiteral("actSummaryDeleteMode")) + QStringLiteral(": ") +
               t(param(params, "mode") == QStringLiteral("permanent") ? QStringLiteral("actSummaryShred")
                                                                     : QStringLiteral("actSummaryRecycleBin"));
    }
    if (type == QStringLiteral("createdir")) {
        return t(QStringLiteral("actSummaryCreateDir")) + QStringLiteral(": ") + param(params, "basePath").value_or(notSet) +
               u'/' + param(params, "folderName").value_or(t(QStringLiteral("actSummaryUnnamedFolder")));
    }
    if (type == QStringLiteral("modifyfileattributes")) {
        return fileAttributesSummary(params);
    }
    return QString();
}

QString RuleActionStepState::fileAttributesSummary(const QVariantMap &params) const {
    QStringList parts;
    const std::pair<const char *, const char *> attributes[] = {{"readOnly", "actAttrReadOnly"}, {"hidden", "actAttrHidden"}};
    for (const auto &[key, labelKey] : attributes) {
        const std::optional<QString> value = param(params, key);
        // An attribute left out or set to ignore adds no part; of the rest, add is shown as added
        // and any other value as removed. With readOnly add and hidden ignore, only the read-only
        // part appears.
        if (value && *value != QStringLiteral("ignore")) {
            parts.append(t(QLatin1String(labelKey)) + u':' +
                         t(*value == QStringLiteral("add") ? QStringLiteral("actAttrAdd") : QStringLiteral("actAttrRemove")));
        }
    }
    if (parts.isEmpty()) {
        return t(QStringLiteral("actAttrNotConfigured"));
    }
    return t(QStringLiteral("actAttrModify")) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QString RuleActionStepState::labelFromType(const QString &type) const {
    const QString key = rule_action_catalog::labelKey(type);
    return key.isEmpty() ? type : t(key);
}

QString RuleActionStepState::actionIcon(const QVariantMap &entry) {
    const QString icon = entry.value(QStringLiteral("icon")).toString();
    return icon.isEmpty() ? rule_action_catalog::actionIcon(entry.value(kType).toString()) : icon;
}

void RuleActionStepState::start() {
    if (entries_.isEmpty() && !overlayOpen_) {
        openNewEntry();
    }
}

void RuleActionStepState::discardOverlay() {
    closeOverlay();
    dismissUndo();
}

QString RuleActionStepState::t(const QString &key) const {
    // The step lives inside its host, which the interface made: the host knows the language.
    return AppLocalizationsExtension::t(parent() ? parent() : this, key);
}

QString RuleActionStepState::deletedName(const QVariantMap &entry) const {
    // The two types below get a fixed name even when the entry carries a label; others use their
    // label, or a general word when it is empty.
    const QString type = entry.value(kType).toString();
    if (type == QStringLiteral("moveFile")) {
        return t(QStringLiteral("actSummaryMoveTo")) + QStringLiteral("...");
    }
    if (type == QStringLiteral("deleteFile")) {
        return t(QStringLiteral("actTypeDelete"));
    }
    const QString label = entry.value(QStringLiteral("label")).toString();
    return label.isEmpty() ? t(QStringLiteral("actTypeLabel")) : label;
}

} // namespace quillmarsh
