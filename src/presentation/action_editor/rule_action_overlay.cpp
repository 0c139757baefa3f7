// The editing overlay of the action step: the type list, the editor pages of the chosen type
// (unzip alone has a second one), the text boxes kept across entries, and action templates.
#include "presentation/action_editor/rule_action_step_state.h"

#include "core/error_text.h"
#include "data/models/enums/stored_enums.h"
#include "presentation/action_editor/action_item_mapper.h"
#include "presentation/action_editor/dynamic_path_template.h"
#include "presentation/editor_parts/template_picker_tab_state.h"
#include "presentation/editor_parts/template_tab_preference.h"

#include <QUuid>

namespace quillmarsh {

namespace {

const QString kType = QStringLiteral("type");
const QString kParams = QStringLiteral("params");
// The editing page is told by editStep_: "core", "advanced", or empty while the overlay is closed.
const QString kCore = QStringLiteral("core");
const QString kAdvanced = QStringLiteral("advanced");
const QString kManual = QStringLiteral("manual");

bool isMoveOrCopy(const QString &type) {
    return type == QStringLiteral("moveFile") || type == QStringLiteral("copyFile");
}

bool hasText(const QVariantMap &params, const QString &key) {
    return !params.value(key).toString().isEmpty();
}

} // namespace

// The edited entry is not cleared here; closeOverlay() has left it empty, so there is no type yet
// and one must be picked first. Box texts from earlier entries stay available.
void RuleActionStepState::openNewEntry() {
    inputMode_ = TemplateTabPreference::getActionMode();
    editStep_ = kCore;
    isNewEntry_ = true;
    editIndex_ = -1;
    setOverlayOpen(true);
    // Needed although opening signals too: setOverlayOpen() is silent when the overlay is already
    // open.
    Q_EMIT overlayChanged();
}

// A position outside the chain or a blocked entry is ignored, and the overlay stays as it was.
void RuleActionStepState::openEntry(int index) {
    if (index < 0 || index >= entries_.size() || isBlocked(index)) {
        return;
    }
    editEntry_ = entries_.at(index).toMap();
    const QVariantMap params = editParams();
    const QList<std::pair<QString, QString>> boxes{{"moveTarget", "target"}, {"subPath", "subPath"},
                                                   {"basePath", "basePath"}, {"folderName", "folderName"},
                                                   {"unzipTarget", "target"},  {"template", "template"}};
    // Every box is overwritten, with empty text where the parameter is missing. Otherwise text
    // left from another entry would be copied into this one by syncedParams(). "target" fills two
    // boxes, and the entry's type decides which of them is read.
    for (const auto &[box, key] : boxes) {
        persistent_.insert(box, params.value(key).toString());
    }
    // Seeding keeps boxes that exist, so those of the entry edited before must go.
    segmentBoxes_.clear();
    editStep_ = kCore;
    isNewEntry_ = false;
    editIndex_ = index;
    inputMode_ = kManual;
    setOverlayOpen(true);
    Q_EMIT overlayChanged();
}

// Everything but the box texts is reset, and this happens before the closing is reported, so
// listeners find no half-edited entry.
void RuleActionStepState::closeOverlay() {
    segmentBoxes_.clear();
    editStep_.clear();
    isNewEntry_ = false;
    editEntry_.clear();
    editIndex_ = -1;
    inputMode_ = kManual;
    Q_EMIT overlayChanged();
    setOverlayOpen(false);
}

// Reports a change of state alone, so closing twice sends one report.
void RuleActionStepState::setOverlayOpen(bool open) {
    if (overlayOpen_ != open) {
        overlayOpen_ = open;
        Q_EMIT overlayChanged();
        Q_EMIT overlayReported(open);
    }
}

// This is a copy: a change to it takes effect when it is written back into editEntry_.
QVariantMap RuleActionStepState::editParams() const {
    return editEntry_.value(kParams).toMap();
}

QString RuleActionStepState::editType() const {
    return editEntry_.value(kType).toString();
}

bool RuleActionStepState::hasAdvancedStep(const QString &type) {
    return type == QStringLiteral("unzip");
}

void RuleActionStepState::setPickerUserId(const QString &userId) {
    if (userId != pickerUserId_) {
        pickerUserId_ = userId;
        Q_EMIT overlayChanged();
    }
}

// The choice is also remembered for the next new entry. Opening an existing entry and closing set
// the mode directly and leave that preference alone.
void RuleActionStepState::setInputMode(const QString &mode) {
    inputMode_ = mode;
    Q_EMIT overlayChanged();
    rememberTabMode(&TemplateTabPreference::setActionMode, mode);
}

// Parameters of a type picked before are dropped. A rename starts with the plain file name and so
// can be confirmed at once.
void RuleActionStepState::pickActionType(const QString &type) {
    editEntry_[kType] = type;
    editEntry_[QStringLiteral("label")] = labelFromType(type);
    QVariantMap params;
    if (type == QStringLiteral("renameFile")) {
        params = {{QStringLiteral("template"), QStringLiteral("{FileName}")}, {QStringLiteral("case"), QStringLiteral("none")}};
        // The box must get the same start value, as syncedParams() takes a rename's template from
        // the box and not from the parameters.
        persistent_.insert(QStringLiteral("template"), QStringLiteral("{FileName}"));
    }
    editEntry_[kParams] = params;
    segmentBoxes_.clear();
    editStep_ = kCore;
    Q_EMIT overlayChanged();
}

// Lays the box texts of the current type over the parameters without storing anything, so
// canCommit() can judge exactly what syncEditItemParams() would write. A folder kept from an
// earlier move thus counts for a newly picked one too.
QVariantMap RuleActionStepState::syncedParams() const {
    QVariantMap params = editParams();
    const QString type = editType();
    const bool core = editStep_ == kCore;
    if (isMoveOrCopy(type)) {
        params[QStringLiteral("target")] = persistent_.value(QStringLiteral("moveTarget"));
    } else if (type == QStringLiteral("renameFile") && core) {
        params[QStringLiteral("template")] = persistent_.value(QStringLiteral("template"));
    } else if (type == QStringLiteral("unzip") && core && params.value(QStringLiteral("targetMode")) == QStringLiteral("custom")) {
        // In the other target modes the box is not consulted, so a folder left in it does not
        // enter the parameters.
        params[QStringLiteral("target")] = persistent_.value(QStringLiteral("unzipTarget"));
    } else if (type == QStringLiteral("createDir")) {
        params[QStringLiteral("basePath")] = persistent_.value(QStringLiteral("basePath"));
        params[QStringLiteral("folderName")] = persistent_.value(QStringLiteral("folderName"));
    }
    return params;
}

void RuleActionStepState::syncEditItemParams() {
    editEntry_[kParams] = syncedParams();
}

// The advanced page passes at once, as confirm() opens it after the core page has met this check.
bool RuleActionStepState::canCommit() const {
    if (editStep_ == kAdvanced) {
        return true;
    }
    const QString type = editType();
    const QVariantMap params = syncedParams();
    if (isMoveOrCopy(type)) {
        return hasText(params, QStringLiteral("target"));
    }
    if (type == QStringLiteral("renameFile")) {
        // Either one is enough: a rename may work by pattern alone.
        return hasText(params, QStringLiteral("template")) || hasText(params, QStringLiteral("regex"));
    }
    if (type == QStringLiteral("createDir")) {
        // The folder name may stay empty; the base path may not.
        return hasText(params, QStringLiteral("basePath"));
    }
    static const QStringList always{"deleteFile", "unzip", "compress", "modifyFileAttributes"};
    // These types need no input. With no type picked yet the text is empty, is not in the list,
    // and nothing can be committed.
    return always.contains(type);
}

QString RuleActionStepState::confirmTooltipKey() const {
    return editStep_ == kCore && hasAdvancedStep(editType()) ? QStringLiteral("actBtnConfirmContinue")
                                                             : QStringLiteral("actBtnConfirm");
}

QString RuleActionStepState::backTooltipKey() const {
    return editStep_ == kCore && isNewEntry_ ? QStringLiteral("actBtnReselect") : QStringLiteral("actPrevStep");
}

// An existing entry on its core page has no step before it, since its type is not picked again.
bool RuleActionStepState::backEnabled() const {
    return editStep_ == kAdvanced || isNewEntry_;
}

// From the advanced page this returns to the core page; from a new entry's core page it returns to
// the choice of type. The box texts survive, so picking a move again brings its folder back.
void RuleActionStepState::back() {
    if (editStep_ == kAdvanced) {
        syncEditItemParams();
        editStep_ = kCore;
    } else if (isNewEntry_) {
        editEntry_[kType] = QString();
        editEntry_[QStringLiteral("label")] = QString();
        editEntry_[kParams] = QVariantMap();
    } else {
        return;
    }
    Q_EMIT overlayChanged();
}

void RuleActionStepState::confirm() {
    if (!canCommit()) {
        return;
    }
    if (editStep_ == kCore && hasAdvancedStep(editType())) {
        // The sync must come before the page changes, because the unzip folder is taken from its
        // box on the core page alone.
        syncEditItemParams();
        editStep_ = kAdvanced;
        Q_EMIT overlayChanged();
        return;
    }
    commitEdit();
}

// The changed chain is reported, not stored here. An existing entry is replaced at its position,
// which is checked again in case the chain has become shorter meanwhile.
void RuleActionStepState::commitEdit() {
    syncEditItemParams();
    const QVariantMap entry = editEntry_;
    if (isNewEntry_) {
        commitNewEntry(entry);
    } else if (editIndex_ >= 0 && editIndex_ < entries_.size()) {
        QVariantList chain = entries_;
        chain[editIndex_] = entry;
        Q_EMIT entriesReported(chain);
    }
    // Closing comes last, as it clears the edited entry and its position.
    closeOverlay();
}

void RuleActionStepState::pickTemplate(QObject *picker, int index) {
    // A position without a template gives null and changes nothing.
    if (const Rule *record = TemplatePickerTabState::templateOf(picker, index)) {
        selectTemplate(*record);
    }
}

// Turns the actions of a template into editor entries and adds them together. They are collected
// first, so an action that cannot be read leaves the chain untouched and the overlay open, with
// the error reported.
void RuleActionStepState::selectTemplate(const Rule &record) {
    if (record.kind != RuleKind::actionTemplate) {
        return;
    }
    QVariantList entries;
    try {
        for (const ActionItem &item : record.actions) {
            // Each entry gets an id of its own, so applying a template twice gives distinct
            // entries. The type is set first because the label and the icon are derived from it.
            QVariantMap entry{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {kType, enumName(item.type)}};
            entry[QStringLiteral("label")] = labelFromType(entry.value(kType).toString());
            entry[QStringLiteral("icon")] = actionIcon(entry);
            entry[kParams] = ActionItemMapper::buildUiParams(item);
            entries.append(entry);
        }
    } catch (...) {
        Q_EMIT templateParseFailed(errorText(std::current_exception()));
        return;
    }
    appendTemplateEntries(entries);
    closeOverlay();
}

void RuleActionStepState::updateEditParam(const QString &key, const QVariant &value) {
    QVariantMap params = editParams();
    params[key] = value;
    editEntry_[kParams] = params;
    Q_EMIT overlayChanged();
}

QString RuleActionStepState::persistentText(const QString &box) const {
    return persistent_.value(box);
}

} // namespace quillmarsh
