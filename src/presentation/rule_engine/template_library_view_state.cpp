/*
 * List model behind the two template libraries, one for conditions and one for actions. The base
 * class holds the rows, reads them from the local library for one owner and runs uploads; the
 * subclasses supply the fetch, save, payload and validity steps and their own copy and delete
 * flows. start must come first, because it sets the owner that reading and copying use. Changes go
 * to the store first, and a successful one is followed by a full reload, so the rows are not
 * patched by hand. The longer operations are coroutines started detached from the plain methods
 * called for a row.
 */
#include "presentation/rule_engine/template_library_view_state.h"

#include "core/detached_task.h"
#include "presentation/rule_engine/current_library.h"
#include "presentation/rule_engine/library_item_upload.h"
#include "presentation/rule_engine/resource_library_validation_service.h"
#include "presentation/rule_engine/rule_list_arithmetic.h"
#include "presentation/rule_engine/template_wizard_drawer_state.h"
#include "presentation/view_models/user_view_model.h"
#include "services/library/cloud_payloads.h"

#include <QUuid>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("TemplateLibraryView");

} // namespace

TemplateLibraryViewState::TemplateLibraryViewState(QObject *parent) : WorkspaceListState(parent) {}

QObject *TemplateLibraryViewState::userViewModelObject() const {
    return user_;
}

// An object of another type casts to null, which start then treats as having no user.
void TemplateLibraryViewState::setUserViewModelObject(QObject *model) {
    setUserViewModel(qobject_cast<UserViewModel *>(model));
}

void TemplateLibraryViewState::setUserViewModel(UserViewModel *model) {
    user_ = model;
    Q_EMIT sourcesChanged();
}

// The list is flat: a valid parent is a row, and rows have no children.
int TemplateLibraryViewState::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(templates_.size());
}

QHash<int, QByteArray> TemplateLibraryViewState::roleNames() const {
    return {{UuidRole, "uuid"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {StatusValidRole, "statusValid"},
            {StatusTipRole, "statusTip"},
            {IsUploadingRole, "isUploading"}};
}

// Validity is worked out again whenever a view asks for it, and twice over when it asks for both
// the status and the tip, so the validators behind isValid should stay cheap.
QVariant TemplateLibraryViewState::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= templates_.size()) {
        return {};
    }
    const Rule &rule = templates_.at(index.row());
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
        return ResourceLibraryValidationService::getStatusMessage(
            isValid(rule) ? ValidationStatus::valid : ValidationStatus::invalid, rule.name);
    case IsUploadingRole:
        // With no item busy the optional is empty and equals no uuid, so the role is false for
        // every row.
        return busyItem() == rule.uuid;
    default:
        return {};
    }
}

// Gives a copy of the row. The coroutines below rely on this: they go on using it after
// loadTemplates has replaced the list.
std::optional<Rule> TemplateLibraryViewState::listedTemplate(const QString &uuid) const {
    return listedByUuid(templates_, uuid);
}

void TemplateLibraryViewState::start() {
    // The owner is read once here; a later change of user has no effect on the rows until start
    // runs again.
    ownerId_ = user_ ? user_->userIdText() : QStringLiteral("guest");
    loadTemplates();
}

void TemplateLibraryViewState::loadTemplates() {
    isLoading_ = true;
    Q_EMIT loadingChanged();
    QList<Rule> read;
    // Reads into a local list, so a failed read leaves the rows shown so far untouched.
    const bool ok = storeStep([&](LibraryRepository &store) { read = fetch(store, ownerId_); });
    // The rows are swapped only between the begin and end of the reset, as Qt's model contract
    // demands. The reset is announced even after a failed read, so views drop their selection and
    // scroll state either way.
    beginResetModel();
    if (ok) {
        templates_ = read;
    }
    endResetModel();
    isLoading_ = false;
    Q_EMIT loadingChanged();
}

// The one way to the library for reads and writes: it opens the current library for a single
// operation inside runGuarded. Callers reload or report only when the result is true.
bool TemplateLibraryViewState::storeStep(const std::function<void(LibraryRepository &)> &operation) {
    return runGuarded([&] {
        LibraryRepository store = currentLibrary();
        operation(store);
    });
}

// Carries over only what both kinds of template share, under a new uuid and the current owner. The
// caller must add the contents, conditions or actions, before saving; other fields keep their
// defaults.
Rule TemplateLibraryViewState::copyOf(const Rule &source) const {
    Rule copy;
    copy.kind = source.kind;
    copy.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    copy.uid = ownerId_;
    copy.name = text("copySuffix", {{"name", source.name}});
    copy.description = source.description;
    return copy;
}

// uuid is taken by value so that the coroutine's frame owns it while the upload is suspended; a
// reference could outlive its string.
QCoro::Task<void> TemplateLibraryViewState::upload(QString uuid) {
    const std::optional<Rule> rule = listedTemplate(uuid);
    // One upload at a time: while any item is busy a further request ends here without a notice.
    if (!rule || busyItem()) {
        co_return;
    }
    // The view state may be destroyed during the upload. The guarded pointer turns null then, and
    // no member may be touched after the wait before it has been tested.
    QPointer<TemplateLibraryViewState> self(this);
    setBusyItem(uuid, IsUploadingRole);
    const QString type = dataType();
    // The payload is built from a captured copy of the rule, so a reload of the rows in the
    // meantime does not change what is sent.
    const std::function<cloud_payloads::Json()> makePayload = [this, uploaded = *rule] { return payloadOf(uploaded); };
    const std::optional<QString> failure = co_await uploadLibraryItem(type, uuid, makePayload);
    if (!self) {
        co_return;
    }
    if (failure) {
        showNotice(QStringLiteral("error"), text("uploadFailed"), text(uploadErrorKey(), {{"e", *failure}}));
    } else {
        // Only action templates are read again after an upload; condition rows stay as they are.
        if (rule->kind == RuleKind::actionTemplate) {
            loadTemplates();
        }
        showNotice(QStringLiteral("success"), text("uploadSuccess"), text(uploadedKey()));
    }
    // Reached after success and failure alike. Left out, the item would stay busy and the check at
    // the top would turn away every later upload.
    setBusyItem(std::nullopt, IsUploadingRole);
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

// Returns false for an object that is not the template wizard and for a failed save, in both cases
// without reloading.
bool TemplateLibraryViewState::storeWizardRecord(QObject *wizard) {
    const auto *source = qobject_cast<TemplateWizardDrawerState *>(wizard);
    if (!source) {
        return false;
    }
    // A local copy is needed because put takes the rule by non-const reference.
    Rule record = source->record();
    if (!storeStep([&](LibraryRepository &store) { put(store, record); })) {
        return false;
    }
    loadTemplates();
    return true;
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

// Unlike the action library, this one confirms a finished copy with a dialog naming both
// templates.
QCoro::Task<void> ConditionLibraryViewState::copy(QString uuid) {
    const std::optional<Rule> source = listedTemplate(uuid);
    if (!source) {
        co_return;
    }
    Rule copy = copyOf(*source);
    // Conditions live in the JSON form together with the match mode; copying one without the other
    // would change what the template matches.
    copy.conditionsJson = source->conditionsJson;
    copy.matchMode = source->matchMode;
    // After a failed save neither the reload nor the success dialog happens.
    if (!storeStep([&](LibraryRepository &store) { put(store, copy); })) {
        co_return;
    }
    loadTemplates();
    showResult({{"title", text("dialogCopySuccess")},
                {"content", text("dialogCopyConditionDesc", {{"name", source->name}, {"copyName", copy.name}})},
                {"confirmText", text("ok")},
                {"cancelText", QString()}});
}

// Deletes only after the user has confirmed. The rule's name is taken before the wait, and the
// uuid parameter is the frame's own copy.
QCoro::Task<void> ConditionLibraryViewState::remove(QString uuid) {
    const std::optional<Rule> rule = listedTemplate(uuid);
    if (!rule) {
        co_return;
    }
    QPointer<ConditionLibraryViewState> self(this);
    const QVariantMap question{
        {"title", text("dialogDeleteConditionTemplate")},
        {"content", text("dialogDeleteConditionTemplateDesc", {{"name", rule->name}})},
        {"confirmText", text("delete")},
        {"cancelText", text("cancel")},
        {"style", "danger"}};
    const QVariant answer = co_await ask(question);
    // Only a plain true counts as consent; an empty answer differs from it and deletes nothing.
    // The pointer is tested first because the state may have gone while the question was open.
    if (!self || answer != QVariant(true)) {
        co_return;
    }
    if (storeStep([&](LibraryRepository &store) { store.deleteConditionTemplate(uuid); })) {
        loadTemplates();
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

// Same steps as for conditions, but the reloaded list is the only sign of success.
QCoro::Task<void> ActionLibraryViewState::copy(QString uuid) {
    const std::optional<Rule> source = listedTemplate(uuid);
    if (!source) {
        co_return;
    }
    Rule copy = copyOf(*source);
    copy.actions = source->actions;
    if (storeStep([&](LibraryRepository &store) { put(store, copy); })) {
        loadTemplates();
    }
}

// Deletes at once, without a question, and by the record's id where the condition library uses the
// uuid.
QCoro::Task<void> ActionLibraryViewState::remove(QString uuid) {
    const std::optional<Rule> rule = listedTemplate(uuid);
    if (rule && storeStep([&](LibraryRepository &store) { store.deleteActionTemplate(rule->id); })) {
        loadTemplates();
    }
    // Nothing is awaited here; this statement is what makes the function a coroutine returning a
    // task.
    co_return;
}

} // namespace quillmarsh
