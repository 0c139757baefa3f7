/*
 * Holds the state both template wizards share and carries it from open() to save(). Loading copies
 * the given template into the texts and lets the subclass fill its editor through load(); saving
 * goes the other way, from the texts and writeContent() into a record that listeners fetch with
 * record(). The subclass also answers whether there is content and what it lacks. State changes
 * reach QML through the single signal changed().
 */
#include "presentation/templates_and_cloud/template_wizard_drawer_state.h"

#include "l10n/app_localizations.h"
#include "presentation/rule_workspace/template_library_view_state.h"
#include "presentation/view_models/user_view_model.h"

#include <QUuid>

#include <algorithm>

namespace quillmarsh {

TemplateWizardDrawerState::TemplateWizardDrawerState(double widthShare, QObject *parent)
    : QObject(parent), width_(widthShare, kMinimumWidth, kMinimumWidth) {}

TemplateWizardDrawerState::~TemplateWizardDrawerState() = default;

QString TemplateWizardDrawerState::t(const QString &key, const TextArguments &arguments) const {
    return AppLocalizationsExtension::t(this, key, arguments);
}

void TemplateWizardDrawerState::setNameText(const QString &text) {
    if (nameText_ != text) {
        nameText_ = text;
        Q_EMIT changed();
    }
}

void TemplateWizardDrawerState::setDescriptionText(const QString &text) {
    if (descriptionText_ != text) {
        descriptionText_ = text;
        Q_EMIT changed();
    }
}

void TemplateWizardDrawerState::setOverlayOpen(bool open) {
    overlayOpen_ = open;
    Q_EMIT changed();
}

// Blanks count as a name here, while save() trims: " " enables the button and then yields the
// tplNameEmpty finding.
bool TemplateWizardDrawerState::canSave() const {
    return !nameText_.isEmpty() && hasContent();
}

QString TemplateWizardDrawerState::saveTooltipKey() const {
    if (nameText_.isEmpty()) {
        return QStringLiteral("tplNameRequired");
    }
    return hasContent() ? QString() : contentRequiredKey();
}

void TemplateWizardDrawerState::open(const std::optional<Rule> &templateRecord) {
    given_ = templateRecord;
    nameText_ = templateRecord ? templateRecord->name : QString();
    descriptionText_ = templateRecord ? templateRecord->description.value_or(QString()) : QString();
    overlayOpen_ = false;
    // Before the signal, so that bindings reading canSave or saveTooltipKey see the new content
    // along with the new texts.
    load(templateRecord);
    Q_EMIT changed();
}

void TemplateWizardDrawerState::openListed(QObject *library, const QString &uuid) {
    const auto *list = qobject_cast<TemplateLibraryViewState *>(library);
    // A library of another type, or a null one, opens an empty wizard, as an empty uuid does.
    open(list && !uuid.isEmpty() ? list->listedRow(uuid) : std::nullopt);
}

void TemplateWizardDrawerState::layoutWidth(double available) {
    if (width_.layOut(available)) {
        Q_EMIT changed();
    }
}

void TemplateWizardDrawerState::dragHandle(double dx, double available) {
    width_.drag(dx, available);
    Q_EMIT changed();
}

void TemplateWizardDrawerState::save() {
    // An edit starts from the given template, so its kind, uuid and createdAt are carried over;
    // only a new record gets them below.
    Rule record = given_.value_or(Rule());
    if (!given_) {
        record.kind = kind();
        record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        record.createdAt = DateTime::now();
    }
    record.uid = owner();
    record.name = nameText_;
    record.description = descriptionText_;
    writeContent(record);

    warnings_.clear();
    if (nameText_.trimmed().isEmpty()) {
        warnings_.append(t(QStringLiteral("tplNameEmpty")));
    }
    warnings_.append(contentWarnings(record));
    // Stored before either signal, since a slot called directly reads record() while save() is
    // still running.
    record_ = record;
    if (!warnings_.isEmpty()) {
        Q_EMIT incomplete(t(QStringLiteral("templateIncomplete")), t(QStringLiteral("templateIncompleteItems")),
                          warnings_);
    }
    Q_EMIT saveRequested();
}

QObject *TemplateWizardDrawerState::userViewModelObject() const {
    return user_;
}

void TemplateWizardDrawerState::setUserViewModelObject(QObject *model) {
    setUserViewModel(qobject_cast<UserViewModel *>(model));
}

void TemplateWizardDrawerState::setUserViewModel(UserViewModel *model) {
    // Otherwise the former model would go on triggering the hand-over to the editor.
    disconnect(userFollow_);
    user_ = model;
    // As in the rule wizard: the editor offers the signed-in user's own items, none when signed out.
    const auto follow = [this] { handOwnerToEditor(user_ ? user_->uid().value_or(QString()) : QString()); };
    if (model) {
        userFollow_ = connect(model, &UserViewModel::changed, this, follow);
    }
    // Run once by hand: the editor needs the owner at once, and a null model has no signal to
    // bring it.
    follow();
    Q_EMIT changed();
}

QString TemplateWizardDrawerState::owner() const {
    return userIdOf(user_);
}

} // namespace quillmarsh
