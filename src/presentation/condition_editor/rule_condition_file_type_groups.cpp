// The user's own file type groups in the extension picker of the condition step: loaded for
// the signed-in user, created empty, and extended by typed extensions, which end up selected.
#include "presentation/condition_editor/rule_condition_step_state.h"

#include "core/error_text.h"
#include "data/repositories/library_repository.h"
#include "data/services/database_service.h"
#include "presentation/condition_editor/condition_value_inputs.h"
#include "presentation/condition_editor/regex_help_links.h"

#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <functional>

namespace quillmarsh {

namespace {

// Each failed store step in this file writes its warning to this category, through guarded.
Q_LOGGING_CATEGORY(lcGroups, "quillmarsh.rule_wizard.groups")

QStringList groupWords(const Rule &group) {
    // Stored entries are normalised with extensionWord, and an entry that gives no word is
    // dropped. The result can therefore be shorter than the stored list, so its positions must not
    // be used as indexes into group.extensions.
    QStringList words;
    for (const QString &entry : group.extensions) {
        const QString word = condition_value_inputs::extensionWord(entry);
        if (!word.isEmpty()) {
            words.append(word);
        }
    }
    return words;
}

QVariantList groupRows(const QList<Rule> &groups) {
    QVariantList rows;
    for (const Rule &group : groups) {
        rows.append(QVariantMap{{QStringLiteral("id"), qint64(group.id)},
                                {QStringLiteral("name"), group.name},
                                {QStringLiteral("words"), groupWords(group)}});
    }
    return rows;
}

// A store failure leaves the input as it was; it is logged, not shown.
bool guarded(const char *what, const std::function<void()> &step) {
    // An exception stops here instead of leaving a slot or a call from the interface. The result
    // tells the caller whether the step ran to its end, so that it can keep the typed text when it
    // did not.
    try {
        step();
        return true;
    } catch (...) {
        qCWarning(lcGroups).noquote() << what << errorText(std::current_exception());
        return false;
    }
}

} // namespace

void RuleConditionStepState::setOwnerUserId(const QString &ownerUserId) {
    if (ownerUserId == ownerUserId_) {
        return;
    }
    // The id must be set before loadCustomItems, which queries with ownerUserId_.
    ownerUserId_ = ownerUserId;
    Q_EMIT ownerChanged();
    loadCustomItems();
}

void RuleConditionStepState::loadCustomItems() {
    guarded("loading the file type groups failed:", [&] {
        // The rows are rebuilt from the records in the same step, so an id taken from a row can be
        // found again in customGroups_ by appendExtensionsToGroup.
        customGroups_ = LibraryRepository(DatabaseService::instance().store()).getCustomFileTypeGroups(ownerUserId_);
        customGroupRows_ = groupRows(customGroups_);
    });
    Q_EMIT groupsChanged();
}

void RuleConditionStepState::setNewGroupNameText(const QString &text) {
    newGroupNameText_ = text;
    Q_EMIT groupsChanged();
}

void RuleConditionStepState::setGroupExtensionsText(const QString &text) {
    groupExtensionsText_ = text;
    Q_EMIT groupsChanged();
}

void RuleConditionStepState::openGroupInput(qint64 groupId) {
    groupInput_ = groupId;
    Q_EMIT groupsChanged();
}

void RuleConditionStepState::closeGroupInput() {
    resetGroupInput();
    Q_EMIT groupsChanged();
}

// Sends no signal itself: closeGroupInput and pickType each emit groupsChanged after it.
void RuleConditionStepState::resetGroupInput() {
    groupInput_.reset();
    newGroupNameText_.clear();
    groupExtensionsText_.clear();
}

void RuleConditionStepState::storeGroup(Rule &group) {
    LibraryRepository(DatabaseService::instance().store()).saveCustomFileTypeGroup(group);
}

void RuleConditionStepState::createNewGroup() {
    const QString name = newGroupNameText_.trimmed();
    if (name.isEmpty()) {
        return;
    }
    Rule group;
    group.kind = RuleKind::fileTypeGroup;
    group.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    group.uid = ownerUserId_;
    group.name = name;
    if (!guarded("storing a new file type group failed:", [&] { storeGroup(group); })) {
        return;
    }
    // The input is closed only after a successful store. The reload then reads the groups back
    // from the store, so the new one appears in the rows.
    closeGroupInput();
    loadCustomItems();
}

void RuleConditionStepState::appendExtensionsToGroup(qint64 groupId) {
    // A copy of the parsed words is taken here because closeGroupInput clears the text, while the
    // words are still needed below for the selection.
    const QStringList typed = condition_value_inputs::parseTypedExtensions(groupExtensionsText_);
    const auto group = std::find_if(customGroups_.begin(), customGroups_.end(),
                                    [&](const Rule &candidate) { return candidate.id == groupId; });
    if (typed.isEmpty() || group == customGroups_.end()) {
        return;
    }
    // The comparison uses normalised words, not the raw stored entries. With pdf known and pdf and
    // docx typed, only docx is added to the group.
    const QStringList known = groupWords(*group);
    for (const QString &word : typed) {
        if (!known.contains(word)) {
            group->extensions.append(word);
        }
    }
    if (!guarded("storing a file type group's extensions failed:", [&] { storeGroup(*group); })) {
        return;
    }
    closeGroupInput();
    // This replaces customGroups_, so the iterator group must not be used after this call.
    loadCustomItems();
    // All typed words become selected, including those the group already held, and a word already
    // ticked is not added twice.
    for (const QString &word : typed) {
        if (!selectedExtensions_.contains(word)) {
            selectedExtensions_.append(word);
        }
    }
    Q_EMIT overlayChanged();
}

bool RuleConditionStepState::openRegexHelp(const QString &which) {
    return regex_help_links::open(which);
}

} // namespace quillmarsh
