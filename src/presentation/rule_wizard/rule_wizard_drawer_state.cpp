/*
 * Holds the wizard's values in one place and runs its four steps, from opening a rule to saving or
 * trying it. Three child step objects get copies of the values; what the user changes there comes
 * back as a signal, is stored, and is handed to all steps again before the views are told. Opening
 * replaces all values at once, and moving between steps goes through showStep, which clears
 * overlays. Saving and previewing are coroutines that work on a rule built before they wait,
 * because the drawer may be gone when they resume.
 */
#include "presentation/rule_wizard/rule_wizard_drawer_state.h"

#include "core/error_text.h"
#include "core/user_context.h"
#include "l10n/app_localizations.h"
#include "presentation/condition_editor/condition_tree_editing.h"
#include "presentation/action_editor/rule_action_step_state.h"
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/rule_wizard/rule_scope_step_state.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"
#include "services/automation/monitor_service.h"
#include "services/engine/rule_engine.h"

#include <QUuid>

#include <algorithm>
#include <exception>

namespace quillmarsh {

namespace {

// Text keys of a step: its heading, why moving on from it is disabled, and what to say when its
// mark is tapped while it is invalid.
struct StepTexts {
    const char *title;
    const char *disabled;
    const char *invalid;
};

// The row number is the step number, the same numbering isStepValid and currentStep_ use, so rows
// can't be reordered on their own.
const StepTexts kSteps[RuleWizardDrawerState::kStepCount] = {
    {"ruleScope", "wizDisabledNoDir", "wizInvalidNoDir"},
    {"triggerCondition", "wizDisabledNoCond", "wizInvalidNoCond"},
    {"executeAction", "wizDisabledNoAction", "wizInvalidNoAction"},
    {"testAndSave", "wizDisabledNoName", "wizInvalidNoName"},
};

// Guards the table reads for step numbers passed in from outside.
bool isStepIndex(int step) {
    return step >= 0 && step < RuleWizardDrawerState::kStepCount;
}

} // namespace

// The steps are children of this object and are deleted with it. They get the starting values of a
// new rule at once, so they match the content even before open is called.
RuleWizardDrawerState::RuleWizardDrawerState(QObject *parent)
    : QObject(parent), scopeStep_(new RuleScopeStepState(this)), conditionStep_(new RuleConditionStepState(this)),
      actionStep_(new RuleActionStepState(this)) {
    connectSteps();
    handStepsTheirValues();
}

RuleWizardDrawerState::~RuleWizardDrawerState() = default;

void RuleWizardDrawerState::connectSteps() {
    // The order counts: the steps have the new values before changed is emitted, so a handler that
    // reads a step sees no stale data. The connections below capture this helper by copy because
    // they outlive the function; the inner changes may capture by reference since they run at
    // once.
    const auto store = [this](auto change) {
        change();
        handStepsTheirValues();
        Q_EMIT changed();
    };
    connect(scopeStep_, &RuleScopeStepState::foldersReported, this,
            [=, this](const QVariantList &folders) { store([&] { content_.sourceFolders = folders; }); });
    connect(scopeStep_, &RuleScopeStepState::triggersReported, this,
            [=, this](const QStringList &triggers) { store([&] { content_.eventTriggers = triggers; }); });
    connect(scopeStep_, &RuleScopeStepState::debounceReported, this,
            [=, this](double seconds) { store([&] { content_.debounceValue = seconds; }); });
    connect(scopeStep_, &RuleScopeStepState::triggerModeReported, this,
            [=, this](const QString &mode) { store([&] { content_.selectedTriggerMode = mode; }); });
    connect(scopeStep_, &RuleScopeStepState::scheduleConfigReported, this,
            [=, this](const QVariantMap &config) { store([&] { content_.scheduleMap = config; }); });
    connect(conditionStep_, &RuleConditionStepState::treeReported, this,
            [=, this](const QString &logic, const QVariantList &tree) {
                // Logic and tree are stored in one go, so no listener sees the new logic beside
                // the old tree.
                store([&] {
                    content_.matchLogic = logic;
                    content_.conditionTree = tree;
                });
            });
    // The overlay flags aren't part of the rule, but bottomBarVisible depends on them, so their
    // change has to be announced as well.
    connect(conditionStep_, &RuleConditionStepState::overlayReported, this,
            [=, this](bool open) { store([&] { conditionOverlayOpen_ = open; }); });
    connect(actionStep_, &RuleActionStepState::entriesReported, this,
            [=, this](const QVariantList &entries) { store([&] { content_.actionEntries = entries; }); });
    connect(actionStep_, &RuleActionStepState::overlayReported, this,
            [=, this](bool open) { store([&] { actionOverlayOpen_ = open; }); });
}

void RuleWizardDrawerState::handStepsTheirValues() {
    scopeStep_->setInputs(content_.sourceFolders, content_.eventTriggers, content_.debounceValue,
                          content_.selectedTriggerMode, content_.scheduleMap);
    conditionStep_->setInputs(content_.matchLogic, content_.conditionTree);
    actionStep_->setEntries(content_.actionEntries);
}

// Replaces everything from an earlier session. The initial step counts only for a given rule and
// only from 1 to 3: with a rule, 2 opens the actions while 5 opens step 0, and a new rule starts
// at step 0 in any case. The copy flag is dropped when there is no rule to copy.
void RuleWizardDrawerState::open(const std::optional<Rule> &rule, int initialStep, bool isCopy) {
    givenRule_ = rule;
    isCopy_ = rule && isCopy;
    content_ = rule ? rule_wizard_content::fromRule(*rule) : RuleWizardContent();
    currentStep_ = rule && initialStep >= 1 && initialStep <= 3 ? initialStep : 0;
    // Flags left from the last session would otherwise hide the bottom bar on steps 1 and 2.
    conditionOverlayOpen_ = false;
    actionOverlayOpen_ = false;
    handStepsTheirValues();
    Q_EMIT changed();
}

void RuleWizardDrawerState::openNewRule() {
    open(std::nullopt, 0, false);
}

// Returns false and leaves the drawer as it was when no listed rule has this uuid.
bool RuleWizardDrawerState::openRule(const QString &uuid, int initialStep) {
    const std::optional<Rule> rule = listedRule(uuid);
    if (rule) {
        open(rule, initialStep, false);
    }
    return rule.has_value();
}

// A copy starts at the first step and is remembered as such, so that saving gives it its own
// identity.
bool RuleWizardDrawerState::openCopy(const QString &uuid) {
    const std::optional<Rule> rule = listedRule(uuid);
    if (rule) {
        open(rule, 0, true);
    }
    return rule.has_value();
}

// Hands out a copy of the rule, so later changes to the list don't reach the one being edited.
// Without a view model nothing is found.
std::optional<Rule> RuleWizardDrawerState::listedRule(const QString &uuid) const {
    if (!ruleViewModel_) {
        return std::nullopt;
    }
    for (const Rule &rule : ruleViewModel_->rules()) {
        if (rule.uuid == uuid) {
            return rule;
        }
    }
    return std::nullopt;
}

bool RuleWizardDrawerState::bottomBarVisible() const {
    // An overlay hides the bar only on the step it belongs to: the condition overlay on step 1,
    // the action overlay on step 2.
    return !(currentStep_ == 1 && conditionOverlayOpen_) && !(currentStep_ == 2 && actionOverlayOpen_);
}

void RuleWizardDrawerState::setRuleName(const QString &name) {
    // Setting the same text again emits nothing, which keeps a text field bound both ways from
    // starting another round.
    if (content_.ruleName != name) {
        content_.ruleName = name;
        Q_EMIT changed();
    }
}

void RuleWizardDrawerState::setRuleDescription(const QString &description) {
    if (content_.ruleDescription != description) {
        content_.ruleDescription = description;
        Q_EMIT changed();
    }
}

void RuleWizardDrawerState::setSuccessNotify(bool on) {
    content_.successNotify = on;
    Q_EMIT changed();
}

void RuleWizardDrawerState::setSuccessSound(bool on) {
    content_.successSound = on;
    Q_EMIT changed();
}

void RuleWizardDrawerState::setRuleViewModel(RuleViewModel *model) {
    ruleViewModel_ = model;
    Q_EMIT changed();
}

void RuleWizardDrawerState::setUserViewModel(UserViewModel *model) {
    // Drops the link to the previous model, whose changes would otherwise go on overwriting the
    // owner ids.
    disconnect(userFollow_);
    userViewModel_ = model;
    if (model) {
        // The steps' templates and file type groups are the signed-in user's.
        const auto follow = [this, model] {
            // Without a signed-in user the owner becomes the empty string.
            const QString owner = model->uid().value_or(QString());
            conditionStep_->setOwnerUserId(owner);
            actionStep_->setPickerUserId(owner);
        };
        userFollow_ = connect(model, &UserViewModel::changed, this, follow);
        // Run once by hand, because the model may have its user already and emit no change for a
        // long time.
        follow();
    }
    Q_EMIT changed();
}

void RuleWizardDrawerState::layoutWidth(double available) {
    if (width_.layOut(available)) {
        Q_EMIT changed();
    }
}

void RuleWizardDrawerState::dragHandle(double dx, double available) {
    width_.drag(dx, available);
    Q_EMIT changed();
}

// These are the light checks for moving on. Step 2 accepts actions that still lack parts;
// isRuleConfigComplete looks at those, and its answer affects whether the rule is enabled, not
// whether it can be saved.
bool RuleWizardDrawerState::isStepValid(int step) const {
    switch (step) {
    case 0: return !content_.sourceFolders.isEmpty();
    case 1: return condition_tree_editing::leafCount(content_.conditionTree) > 0;
    case 2: return !content_.actionEntries.isEmpty();
    case 3: return !content_.ruleName.isEmpty();
    default: return false;
    }
}

QString RuleWizardDrawerState::stepTitleKey(int step) {
    return isStepIndex(step) ? QLatin1String(kSteps[step].title) : QString();
}

QString RuleWizardDrawerState::disabledReasonKey() const {
    return canProceedToNextStep() ? QString() : QLatin1String(kSteps[currentStep_].disabled);
}

QString RuleWizardDrawerState::stepInvalidKey(int step) {
    return isStepIndex(step) ? QLatin1String(kSteps[step].invalid) : QString();
}

// Goes by position alone. With step 2 current, 0 and 1 are "done", even if one of them has become
// invalid, and 3 is "later".
QString RuleWizardDrawerState::markState(int step) const {
    if (step < currentStep_) {
        return QStringLiteral("done");
    }
    return step == currentStep_ ? QStringLiteral("current") : QStringLiteral("later");
}

void RuleWizardDrawerState::goNext() {
    if (currentStep_ >= kStepCount - 1 || !canProceedToNextStep()) {
        return;
    }
    // Has to be worked out before showStep changes currentStep_.
    const bool wantsCondition = currentStep_ == 0 && condition_tree_editing::leafCount(content_.conditionTree) == 0;
    showStep(currentStep_ + 1);
    // The signal comes after the move, because showStep closes overlays and would clear one opened
    // in answer to it.
    if (wantsCondition) {
        Q_EMIT newConditionWanted();
    }
}

void RuleWizardDrawerState::goBack() {
    if (currentStep_ > 0) {
        showStep(currentStep_ - 1);
    }
}

// Going back works for any earlier step that is valid, going forward only for the next one: from
// step 2, marks 0, 1 and 3 can respond, while from step 0 mark 2 does nothing. An invalid earlier
// step isn't shown; its message key is returned instead. An empty answer means there is nothing to
// say, not that the step changed. Unlike goNext, this never asks for a new condition.
QString RuleWizardDrawerState::tapStepMark(int step) {
    if (step < currentStep_ && isStepIndex(step)) {
        if (!isStepValid(step)) {
            return stepInvalidKey(step);
        }
        showStep(step);
    } else if (step == currentStep_ + 1 && step < kStepCount && canProceedToNextStep()) {
        showStep(step);
    }
    return QString();
}

// Does no range check; callers pass only existing steps. currentStep_ still names the step being
// left until the end, which the overlay clean-up relies on.
void RuleWizardDrawerState::showStep(int step) {
    // The step left is shown afresh when the user comes back: its overlay and undo offer go.
    if (currentStep_ == 1) {
        conditionStep_->discardOverlay();
    } else if (currentStep_ == 2) {
        actionStep_->discardOverlay();
    }
    conditionOverlayOpen_ = false;
    actionOverlayOpen_ = false;
    currentStep_ = step;
    Q_EMIT changed();
}

// The description, triggers and switches don't count as entered. A tree holding just an empty
// group does, since the tree itself is tested and not its leaves.
bool RuleWizardDrawerState::enteredNothing() const {
    return content_.sourceFolders.isEmpty() && content_.conditionTree.isEmpty() && content_.actionEntries.isEmpty() &&
           content_.ruleName.isEmpty();
}

bool RuleWizardDrawerState::closeNeedsAsking() const {
    return !enteredNothing();
}

bool RuleWizardDrawerState::isRuleConfigComplete() const {
    return rule_wizard_content::isRuleConfigComplete(content_);
}

// Builds the record for three cases. An edit starts from the given rule and so keeps its uuid,
// creation time and the fields the wizard doesn't touch. A new rule and a copy get a new uuid and
// creation time. A copy is always saved disabled, and a new rule is enabled only if complete.
Rule RuleWizardDrawerState::recordToSave(const QString &name) const {
    const bool isEdit = givenRule_ && !isCopy_;
    Rule record = isEdit ? *givenRule_ : Rule();
    if (!isEdit) {
        record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        record.createdAt = DateTime::now();
    }
    rule_wizard_content::writeInto(record, content_, name);
    // An edited rule stays as enabled as it was, unless it is no longer complete.
    record.isEnabled = isCopy_ ? false : (isEdit ? givenRule_->isEnabled && isRuleConfigComplete() : isRuleConfigComplete());
    return record;
}

QString RuleWizardDrawerState::text(const QString &key) const {
    return AppLocalizationsExtension::t(this, key);
}

void RuleWizardDrawerState::setBusy(bool busy) {
    isBusy_ = busy;
    Q_EMIT changed();
}

QCoro::Task<RuleWizardSaveAnswer> RuleWizardDrawerState::saveRule() {
    // The drawer can be destroyed while the save is awaited; this pointer then turns null and
    // shows that members are off limits.
    QPointer<RuleWizardDrawerState> self(this);
    QPointer<RuleViewModel> rules = ruleViewModel_;
    if (!rules) {
        co_return RuleWizardSaveAnswer{false, QStringLiteral("RuleViewModel missing")};
    }
    const QString name = content_.ruleName.isEmpty() ? text(QStringLiteral("wizUnnamedRule")) : content_.ruleName;
    // Built before waiting, so edits made during the save affect neither the stored record nor the
    // debounce update below.
    const Rule record = recordToSave(name);
    const bool signedIn = userViewModel_ && userViewModel_->isLoggedIn();
    setBusy(true);
    RuleCheck answer;
    try {
        QCoro::Task<RuleCheck> adding = rules->addRuleWithCheck(record, signedIn);
        answer = co_await adding;
    } catch (const std::exception &error) {
        // An exception becomes an ordinary refusal, so the busy state is cleared on the same path
        // for both.
        answer = RuleCheck{false, errorText(error)};
    }
    if (!self) {
        co_return RuleWizardSaveAnswer{};
    }
    setBusy(false);
    if (!answer.ok) {
        co_return RuleWizardSaveAnswer{false, answer.message};
    }
    // Reached only once the record was accepted, so a refused rule leaves the monitor's waits
    // alone. Each source folder gets the whole seconds as stored.
    for (const QString &path : record.sourceDirs) {
        MonitorService::instance().updateDebounceForPath(path, record.debounceSeconds);
    }
    co_return RuleWizardSaveAnswer{true, QString()};
}

QCoro::Task<RuleWizardPreviewAnswer> RuleWizardDrawerState::previewRule() {
    QPointer<RuleWizardDrawerState> self(this);
    // Without folders there is nothing to scan; the default answer returns before the busy state
    // is ever set.
    if (content_.sourceFolders.isEmpty()) {
        co_return RuleWizardPreviewAnswer{};
    }
    const QString name = content_.ruleName.isEmpty() ? text(QStringLiteral("wizPreviewRule")) : content_.ruleName;
    const Rule rule = rule_wizard_content::previewRule(content_, name);
    // Shared between this coroutine and the observer, which moves into the engine with the
    // options, so the list lives as long as either needs it.
    auto matches = std::make_shared<QStringList>();
    FullScanOptions options;
    options.dryRun = true;
    // Only successful results are collected. The return value turns false with the path that
    // brings the list to kPreviewLimit; a failed result adds nothing and leaves the count as it
    // was.
    options.observer = [matches](const QString &path, const ProcessResult &result) {
        if (result.success) {
            matches->append(path);
        }
        return matches->size() < kPreviewLimit;
    };
    setBusy(true);
    RuleWizardPreviewAnswer answer;
    try {
        QCoro::Task<FullScanResult> scan =
            RuleEngine::instance().executeFullScan(rule, UserContext::instance().uid(), std::move(options));
        co_await scan;
        // Filled in only after the scan ends normally. If it throws, the paths found so far are
        // dropped and the answer carries just the error.
        answer.matches = *matches;
    } catch (const std::exception &error) {
        answer = RuleWizardPreviewAnswer{false, {}, errorText(error)};
    }
    // Only the busy flag needs the drawer; the answer is a local value and is returned either way.
    if (self) {
        setBusy(false);
    }
    co_return answer;
}

QCoro::QmlTask RuleWizardDrawerState::saveRuleQml() {
    // The drawer is passed as a parameter because parameters are copied into the coroutine's
    // frame. A captured pointer would live in the temporary lambda, which is gone by the time the
    // coroutine resumes. After the wait only the answer is read, and it becomes a map whose fields
    // QML can reach by name.
    return [](RuleWizardDrawerState *state) -> QCoro::Task<QVariantMap> {
        QCoro::Task<RuleWizardSaveAnswer> saving = state->saveRule();
        const RuleWizardSaveAnswer answer = co_await saving;
        co_return QVariantMap{{QStringLiteral("saved"), answer.saved}, {QStringLiteral("message"), answer.message}};
    }(this);
}

QCoro::QmlTask RuleWizardDrawerState::previewRuleQml() {
    // Takes the drawer as a parameter for the same reason as saveRuleQml.
    return [](RuleWizardDrawerState *state) -> QCoro::Task<QVariantMap> {
        QCoro::Task<RuleWizardPreviewAnswer> running = state->previewRule();
        const RuleWizardPreviewAnswer answer = co_await running;
        co_return QVariantMap{{QStringLiteral("ok"), answer.ok},
                              {QStringLiteral("matches"), answer.matches},
                              {QStringLiteral("error"), answer.error}};
    }(this);
}

QObject *RuleWizardDrawerState::scopeStepObject() const {
    return scopeStep_;
}

QObject *RuleWizardDrawerState::conditionStepObject() const {
    return conditionStep_;
}

QObject *RuleWizardDrawerState::actionStepObject() const {
    return actionStep_;
}

QObject *RuleWizardDrawerState::ruleViewModelObject() const {
    return ruleViewModel_;
}

QObject *RuleWizardDrawerState::userViewModelObject() const {
    return userViewModel_;
}

// An object of another class casts to null, so it has the same effect as taking the model away.
void RuleWizardDrawerState::setRuleViewModelObject(QObject *model) {
    setRuleViewModel(qobject_cast<RuleViewModel *>(model));
}

void RuleWizardDrawerState::setUserViewModelObject(QObject *model) {
    setUserViewModel(qobject_cast<UserViewModel *>(model));
}

} // namespace quillmarsh
