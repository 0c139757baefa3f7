/*
 * Backs the list of condition or action templates: the base class does what both kinds share, and
 * the two subclasses supply the library calls, payloads and checks of their kind. start sets the
 * owner and loads, and storedRows then asks the subclass's fetch for that owner's rows. Page calls
 * such as copyTemplate start a detached coroutine, which looks the row up by uuid, changes the
 * library through changeLibrary and so has the list read again. ownerId_ ties these together: it
 * selects the rows that are read and is stamped on copies, so start has to run once the user model
 * is set.
 */
#include "presentation/rule_workspace/template_library_view_state.h"

#include "core/detached_task.h"
#include "presentation/rule_workspace/current_library.h"
#include "presentation/rule_workspace/resource_library_validation_service.h"
#include "presentation/templates_and_cloud/template_wizard_drawer_state.h"
#include "presentation/view_models/user_view_model.h"
#include "services/library/cloud_payloads.h"

#include <QPointer>
#include <QUuid>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("TemplateLibraryView");

} // namespace

TemplateLibraryViewState::TemplateLibraryViewState(QObject *parent) : RecordListState(parent) {}

QObject *TemplateLibraryViewState::userViewModelObject() const {
    return user_;
}

void TemplateLibraryViewState::setUserViewModelObject(QObject *model) {
    setUserViewModel(qobject_cast<UserViewModel *>(model));
}

// Setting the model neither changes ownerId_ nor loads anything; both wait for start. A null model
// is accepted and later gives the owner "guest".
void TemplateLibraryViewState::setUserViewModel(UserViewModel *model) {
    user_ = model;
    Q_EMIT sourcesChanged();
}

QHash<int, QByteArray> TemplateLibraryViewState::roleNames() const {
    return {{UuidRole, "uuid"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {StatusValidRole, "statusValid"},
            {StatusTipRole, "statusTip"},
            {IsUploadingRole, "isUploading"}};
}

QVariant TemplateLibraryViewState::data(const QModelIndex &index, int role) const {
    const Rule *row = rowOf(index);
    if (!row) {
        return {};
    }
    const Rule &rule = *row;
    switch (role) {
    case UuidRole:
        return rule.uuid;
    case NameRole:
        return rule.name;
    case DescriptionRole:
        return rule.description.value_or(QString());
    case StatusValidRole:
        return isValid(rule);
    case StatusTipRole:
        // The tip knows two outcomes: a status other than valid has already been folded into false
        // by isValid and is worded as invalid.
        return ResourceLibraryValidationService::getStatusMessage(
            isValid(rule) ? ValidationStatus::valid : ValidationStatus::invalid, rule.name);
    case IsUploadingRole:
        // busyItem is an optional, so while nothing uploads it equals no uuid, not even an empty
        // one, and the row reads false.
        return busyItem() == rule.uuid;
    default:
        return {};
    }
}

void TemplateLibraryViewState::start() {
    // Set before the load, because storedRows passes ownerId_ to fetch.
    ownerId_ = user_ ? user_->userIdText() : QStringLiteral("guest");
    loadTemplates();
}

QList<Rule> TemplateLibraryViewState::storedRows() {
    // The store needs a name of its own, since fetch takes it by non-const reference and a
    // temporary can't bind to that.
    LibraryRepository store = currentLibrary();
    return fetch(store, ownerId_);
}

QCoro::Task<bool> TemplateLibraryViewState::changeLibrary(std::function<void(LibraryRepository &)> change) {
    // The inner lambda refers to the parameter change, which lives in this coroutine's frame.
    // Awaiting the task here, not just returning it, keeps that frame alive until the change has
    // run.
    QCoro::Task<bool> changing = changeStored([&change] {
        LibraryRepository store = currentLibrary();
        change(store);
    });
    co_return co_await changing;
}

// Fills in what both kinds have in common. The caller adds the content of its kind (conditions and
// match mode, or actions); a field that neither sets keeps the default of a new Rule, the database
// id included.
Rule TemplateLibraryViewState::copyOf(const Rule &source) const {
    Rule copy;
    copy.kind = source.kind;
    // A fresh uuid keeps the copy apart from its source, since rows are looked up by uuid.
    copy.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    copy.uid = ownerId_;
    copy.name = text("copySuffix", {{"name", source.name}});
    copy.description = source.description;
    return copy;
}

QCoro::Task<void> TemplateLibraryViewState::upload(QString uuid) {
    // This is a plain function, not a coroutine, so the row is looked up at the call and not when
    // the task is awaited.
    const std::optional<Rule> rule = listedRow(uuid);
    // An action template's upload reads the list again.
    const bool rereads = rule && rule->kind == RuleKind::actionTemplate;
    return uploadRow(rule, IsUploadingRole, dataType(), [this](const Rule &uploaded) { return payloadOf(uploaded); },
                     {QStringLiteral("uploadFailed"), uploadErrorKey(), QStringLiteral("uploadSuccess"), uploadedKey()},
                     [this, rereads] {
                         // rereads was captured by value, because upload may have returned long
                         // before this runs. For a condition template it is false and the rows
                         // stay as they are.
                         if (rereads) {
                             reload();
                         }
                     });
}

void TemplateLibraryViewState::uploadTemplate(const QString &uuid) {
    startDetached(kTag, upload(uuid));
}

void TemplateLibraryViewState::editTemplate(const QString &uuid) {
    Q_EMIT editRequested(uuid);
}

void TemplateLibraryViewState::copyTemplate(const QString &uuid) {
    startDetached(kTag, copy(uuid));
}

void TemplateLibraryViewState::deleteTemplate(const QString &uuid) {
    startDetached(kTag, remove(uuid));
}

void TemplateLibraryViewState::storeWizardRecord(QObject *wizard) {
    // Null or an object of another type fails the cast and is ignored. The record is passed by
    // value, so the coroutine doesn't depend on the wizard staying open.
    if (const auto *source = qobject_cast<TemplateWizardDrawerState *>(wizard)) {
        startDetached(kTag, storeRecord(source->record()));
    }
}

QCoro::Task<void> TemplateLibraryViewState::storeRecord(Rule record) {
    // The list can be destroyed while the store is at work; the guarded pointer then turns null
    // and no signal is sent from a dead object.
    QPointer<TemplateLibraryViewState> self(this);
    QCoro::Task<bool> storing = changeLibrary([this, &record](LibraryRepository &store) { put(store, record); });
    if (co_await storing && self) {
        Q_EMIT wizardRecordStored();
    }
}

QList<Rule> ConditionLibraryViewState::fetch(LibraryRepository &library, const QString &owner) {
    return library.getConditionTemplates(owner);
}

void ConditionLibraryViewState::put(LibraryRepository &library, Rule &rule) {
    library.saveConditionTemplate(rule);
}

cloud_payloads::Json ConditionLibraryViewState::payloadOf(const Rule &rule) const {
    return cloud_payloads::conditionTemplatePayload(rule);
}

QString ConditionLibraryViewState::dataType() const {
    return cloud_payloads::kConditionTemplate;
}

bool ConditionLibraryViewState::isValid(const Rule &rule) const {
    return ResourceLibraryValidationService::instance().validateConditionTemplateSync(rule) == ValidationStatus::valid;
}

QCoro::Task<void> ConditionLibraryViewState::copy(QString uuid) {
    // listedRow gives a copy of the row, so source->name can still be used in the message below
    // after the list has been read again.
    const std::optional<Rule> source = listedRow(uuid);
    if (!source) {
        co_return;
    }
    Rule copy = copyOf(*source);
    copy.conditionsJson = source->conditionsJson;
    copy.matchMode = source->matchMode;
    QPointer<ConditionLibraryViewState> self(this);
    QCoro::Task<bool> storing = changeLibrary([this, &copy](LibraryRepository &store) { put(store, copy); });
    // The await comes first and self is tested after it, since the object may have gone in the
    // meantime. A failed store ends here too, without the success message.
    if (!co_await storing || !self) {
        co_return;
    }
    showResult({{"title", text("dialogCopySuccess")},
                {"content", text("dialogCopyConditionDesc", {{"name", source->name}, {"copyName", copy.name}})},
                {"confirmText", text("ok")},
                {"cancelText", QString()}});
}

QCoro::Task<void> ConditionLibraryViewState::remove(QString uuid) {
    const std::optional<Rule> rule = listedRow(uuid);
    if (!rule) {
        co_return;
    }
    // The texts are built before the question and stay in the coroutine's frame while the user
    // decides. Declining leaves the store untouched.
    const QString title = text("dialogDeleteConditionTemplate");
    const QString content = text("dialogDeleteConditionTemplateDesc", {{"name", rule->name}});
    const bool confirmed = co_await confirmDeletion(title, content);
    if (confirmed) {
        // Condition templates are deleted by uuid, action templates by their database id.
        QCoro::Task<bool> deleting =
            changeLibrary([&uuid](LibraryRepository &store) { store.deleteConditionTemplate(uuid); });
        co_await deleting;
    }
}

QList<Rule> ActionLibraryViewState::fetch(LibraryRepository &library, const QString &owner) {
    return library.getActionTemplates(owner);
}

void ActionLibraryViewState::put(LibraryRepository &library, Rule &rule) {
    library.saveActionTemplate(rule);
}

cloud_payloads::Json ActionLibraryViewState::payloadOf(const Rule &rule) const {
    return cloud_payloads::actionTemplatePayload(rule);
}

QString ActionLibraryViewState::dataType() const {
    return cloud_payloads::kActionTemplate;
}

bool ActionLibraryViewState::isValid(const Rule &rule) const {
    return ResourceLibraryValidationService::instance().validateActionTemplateSync(rule) == ValidationStatus::valid;
}

QCoro::Task<void> ActionLibraryViewState::copy(QString uuid) {
    const std::optional<Rule> source = listedRow(uuid);
    if (!source) {
        co_return;
    }
    Rule copy = copyOf(*source);
    copy.actions = source->actions;
    // The lambda refers to the local copy, so the task must be awaited before this coroutine ends.
    QCoro::Task<bool> storing = changeLibrary([this, &copy](LibraryRepository &store) { put(store, copy); });
    co_await storing;
}

QCoro::Task<void> ActionLibraryViewState::remove(QString uuid) {
    const std::optional<Rule> rule = listedRow(uuid);
    // A uuid that is no longer listed, as after a second click on delete, does nothing.
    if (rule) {
        QCoro::Task<bool> deleting =
            changeLibrary([&rule](LibraryRepository &store) { store.deleteActionTemplate(rule->id); });
        co_await deleting;
    }
}

} // namespace quillmarsh
