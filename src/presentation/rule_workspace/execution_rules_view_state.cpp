/*
 * Turns the rules of an attached rule view model into sectioned list rows, and sends what the row
 * controls ask for back to that view model. Its change signal reaches followRules, which either
 * just passes signals on or calls readRows; that sorts, validates and summarises the rules, so
 * data() mostly looks up finished facts. The invokable methods start detached coroutines that
 * await the view model and report a failure only while this object still exists. None of them
 * edits the rows: a change shows once the view model signals a new list. Rows, facts and the
 * enabled count belong together and must be replaced in one model reset.
 */
#include "presentation/rule_workspace/execution_rules_view_state.h"

#include "core/detached_task.h"
#include "core/error_text.h"
#include "presentation/rule_workspace/resource_library_validation_service.h"
#include "presentation/rule_workspace/rule_list_arithmetic.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"
#include "services/library/cloud_payloads.h"

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("ExecutionRulesView");

// "schedule" shares the glyph of "interval"; a mode not named here, the empty one included, falls
// through to "event".
QString triggerGlyph(const QString &mode) {
    if (mode == QLatin1String("interval") || mode == QLatin1String("schedule")) {
        return QStringLiteral("interval");
    }
    return mode == QLatin1String("calendar") ? QStringLiteral("calendar") : QStringLiteral("event");
}

QString triggerTipKey(const QString &mode) {
    // Chosen from the glyph rather than the mode, so tip and glyph cannot disagree: "schedule"
    // gives the glyph "interval" and so the tip "intervalMode".
    const QString glyph = triggerGlyph(mode);
    if (glyph == QLatin1String("interval")) {
        return QStringLiteral("intervalMode");
    }
    return glyph == QLatin1String("calendar") ? QStringLiteral("calendarMode") : QStringLiteral("eventDriven");
}

} // namespace

ExecutionRulesViewState::ExecutionRulesViewState(QObject *parent) : RecordListState(parent) {
    // The summaries are kept as finished text in facts_, so a new language needs the whole reading
    // again, not just a repaint.
    connect(this, &WorkspaceListState::languageChanged, this, &ExecutionRulesViewState::readRows);
}

QObject *ExecutionRulesViewState::ruleViewModelObject() const {
    return rules_;
}

void ExecutionRulesViewState::setRuleViewModelObject(QObject *model) {
    // An object of another type casts to null and so detaches the current view model.
    setRuleViewModel(qobject_cast<RuleViewModel *>(model));
}

QObject *ExecutionRulesViewState::userViewModelObject() const {
    return user_;
}

void ExecutionRulesViewState::setUserViewModelObject(QObject *model) {
    setUserViewModel(qobject_cast<UserViewModel *>(model));
}

void ExecutionRulesViewState::setRuleViewModel(RuleViewModel *model) {
    if (rules_ == model) {
        return;
    }
    // Without this the former view model, if still alive, would keep triggering followRules. On
    // the first call the connection is empty and disconnecting it does nothing.
    disconnect(rulesConnection_);
    rules_ = model;
    if (model) {
        rulesConnection_ = connect(model, &RuleViewModel::changed, this, &ExecutionRulesViewState::followRules);
    }
    // Read before the signal, so a listener of sourcesChanged already finds the new model's rows.
    readRows();
    Q_EMIT sourcesChanged();
}

// No rows are read here: the user matters only when toggle asks whether somebody is signed in.
void ExecutionRulesViewState::setUserViewModel(UserViewModel *model) {
    user_ = model;
    Q_EMIT sourcesChanged();
}

bool ExecutionRulesViewState::isLoading() const {
    return rules_ && rules_->isLoading();
}

bool ExecutionRulesViewState::isEmpty() const {
    return !rules_ || rules_->rules().isEmpty();
}

void ExecutionRulesViewState::followRules() {
    // The view model also tells the start and end of a loading, with the list it had.
    if (rules_ && rules_->rules().constData() == readFrom_.constData()) {
        Q_EMIT loadingChanged();
        Q_EMIT rowsRead();
        return;
    }
    readRows();
}

void ExecutionRulesViewState::readRows() {
    readFrom_ = rules_ ? rules_->rules() : QList<Rule>();
    int enabledCount = 0;
    // The enabled section first, each section in the view model's order; system rules hidden.
    QList<Rule> rows;
    rows.reserve(readFrom_.size());
    // Two passes keep the order within each section: enabled A, disabled B, system S, enabled C
    // become A, C, B with an enabled count of 2.
    for (const bool enabledSection : {true, false}) {
        for (const Rule &rule : std::as_const(readFrom_)) {
            if (!rule.isSystemRule && rule.isEnabled == enabledSection) {
                rows.append(rule);
            }
        }
        // After the first pass the rows hold enabled rules only, so their size is the count.
        if (enabledSection) {
            enabledCount = static_cast<int>(rows.size());
        }
    }
    const AppLocalizations texts = language().isEmpty() ? AppLocalizationsExtension::l10n(this) : AppLocalizations(language());
    const RuleSummaryTexts summaryTexts(texts);
    // One reading of the list is one look at the disk: folders several rules watch are tested once.
    ValidationReading reading;
    QList<RowFacts> facts;
    facts.reserve(rows.size());
    for (const Rule &rule : std::as_const(rows)) {
        const bool valid = ResourceLibraryValidationService::instance().validateExecutionRule(rule, reading) ==
                           ValidationStatus::valid;
        // Appended in row order, because data() finds the facts by row number.
        facts.append({valid, ruleSummaryText(rule, summaryTexts)});
    }
    // The callback runs inside the model reset. Set outside it, facts_ could be shorter than the
    // rows while a view asks for data.
    showRows(std::move(rows), [&] {
        enabledCount_ = enabledCount;
        facts_ = std::move(facts);
    });
    Q_EMIT loadingChanged();
    Q_EMIT rowsRead();
}

QHash<int, QByteArray> ExecutionRulesViewState::roleNames() const {
    return {{UuidRole, "uuid"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {IsEnabledRole, "isEnabled"},
            {PositionRole, "position"},
            {SectionRole, "section"},
            {StatusValidRole, "statusValid"},
            {StatusGlyphRole, "statusGlyph"},
            {StatusTipRole, "statusTip"},
            {SummaryRole, "summary"},
            {IsPushingRole, "isPushing"}};
}

QVariant ExecutionRulesViewState::data(const QModelIndex &index, int role) const {
    const Rule *row = rowOf(index);
    if (!row) {
        return {};
    }
    const Rule &rule = *row;
    // There is one entry per row, so an index that passed rowOf has its facts too.
    const RowFacts &facts = facts_.at(index.row());
    switch (role) {
    case UuidRole:
        return rule.uuid;
    case NameRole:
        return rule.name;
    case DescriptionRole:
        return rule.description.value_or(QString());
    case IsEnabledRole:
        return rule.isEnabled;
    case PositionRole:
        // Enabled rows come first, so the row number gives the priority counted from 1: with two
        // enabled rules, rows 0 and 1 show 1 and 2, and row 2 shows 0 for "no position".
        return rule.isEnabled ? index.row() + 1 : 0;
    case SectionRole:
        return rule.isEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
    case StatusValidRole:
        return facts.valid;
    case StatusGlyphRole:
        return facts.valid ? triggerGlyph(rule.triggerMode) : QStringLiteral("warning");
    case StatusTipRole:
        return facts.valid ? text(triggerTipKey(rule.triggerMode))
                           : ResourceLibraryValidationService::getStatusMessage(ValidationStatus::invalid, rule.name);
    case SummaryRole:
        return facts.summary;
    case IsPushingRole:
        // With no upload running the optional is empty and equals no uuid.
        return busyItem() == rule.uuid;
    default:
        return {};
    }
}

QCoro::Task<void> ExecutionRulesViewState::reorder(int oldPosition, int newGap) {
    if (!rules_) {
        co_return;
    }
    QPointer<ExecutionRulesViewState> self(this);
    // Works on the view model's full list, system and disabled rules included, not on the rows
    // shown here.
    QList<Rule> ordered = reorderedEnabledRules(rules_->rules(), oldPosition, newGap);
    try {
        co_await rules_->reorderEnabledRules(std::move(ordered));
    } catch (...) {
        // The list may have been destroyed during the await; showOperationFailed would then run on
        // a dead object.
        if (self) {
            showOperationFailed(errorText(std::current_exception()));
        }
    }
}

// The uuid is taken by value so that the coroutine owns it; a reference could dangle once
// toggleRule has returned to its caller.
QCoro::Task<void> ExecutionRulesViewState::toggle(QString uuid) {
    const std::optional<Rule> rule = listedRow(uuid);
    if (!rules_ || !rule) {
        co_return;
    }
    QPointer<ExecutionRulesViewState> self(this);
    const bool signedIn = user_ && user_->uid().has_value();
    RuleToggleAnswer answer;
    try {
        answer = co_await rules_->toggleRule(*rule, signedIn);
    } catch (...) {
        // An exception becomes an answer that is not ok, so a refusal and a failure are handled in
        // one place below.
        answer = {false, errorText(std::current_exception()), noStep};
    }
    if (!self || answer.ok) {
        co_return;
    }
    // A refusal that names a step, 0 included, leads to the wizard at that step instead of an
    // error bar.
    if (answer.step >= 0) {
        Q_EMIT openWizardRequested(uuid, answer.step, false);
    } else {
        showOperationFailed(answer.message);
    }
}

QCoro::Task<void> ExecutionRulesViewState::confirmAndDelete(QString uuid) {
    const std::optional<Rule> rule = listedRow(uuid);
    if (!rules_ || !rule) {
        co_return;
    }
    QPointer<ExecutionRulesViewState> self(this);
    const QString title = text("confirmDeleteRuleTitle");
    const QString content = text("ruleWillBeDeleted", {{"name", rule->name}});
    const bool confirmed = co_await confirmDeletion(title, content);
    // The order matters: confirmDeletion answers false when this object is gone, so rules_ is read
    // only while it exists. It is tested again because the view model may have vanished while the
    // question was open.
    if (!confirmed || !rules_) {
        co_return;
    }
    try {
        co_await rules_->deleteRule(uuid);
    } catch (...) {
        if (self) {
            showOperationFailed(errorText(std::current_exception()));
        }
    }
}

QCoro::Task<void> ExecutionRulesViewState::pushToCloud(QString uuid) {
    // An unknown uuid gives an empty row, for which uploadRow does nothing.
    return uploadRow(listedRow(uuid), IsPushingRole, cloud_payloads::kRuleTemplate, cloud_payloads::ruleTemplatePayload,
                     {QStringLiteral("pushFailed"), QString(), QStringLiteral("pushSuccess"), QString()});
}

void ExecutionRulesViewState::moveEnabledRule(int oldPosition, int newGap) {
    startDetached(kTag, reorder(oldPosition, newGap));
}

void ExecutionRulesViewState::toggleRule(const QString &uuid) {
    startDetached(kTag, toggle(uuid));
}

void ExecutionRulesViewState::deleteRule(const QString &uuid) {
    startDetached(kTag, confirmAndDelete(uuid));
}

void ExecutionRulesViewState::pushRule(const QString &uuid) {
    startDetached(kTag, pushToCloud(uuid));
}

void ExecutionRulesViewState::executeRule(const QString &uuid) {
    startDetached(kTag, runNow(uuid));
}

void ExecutionRulesViewState::editRule(const QString &uuid, int step) {
    Q_EMIT openWizardRequested(uuid, step, false);
}

void ExecutionRulesViewState::copyRule(const QString &uuid) {
    // Unlike editing, a copy starts at scopeStep, and the flag tells the page not to open the
    // listed rule itself.
    Q_EMIT openWizardRequested(uuid, scopeStep, true);
}

} // namespace quillmarsh
