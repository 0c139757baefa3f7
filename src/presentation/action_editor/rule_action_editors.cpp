// The pieces the action editors share: folder boxes with the recent folders, the block editor
// of path and name templates with its presets and preview, and the editors' switches.
#include "presentation/action_editor/rule_action_step_state.h"

#include "core/error_text.h"
#include "presentation/editor_parts/attribute_value_text.h"
#include "presentation/action_editor/dynamic_path_template.h"
#include "services/recent_paths_service.h"

#include <QDir>
#include <QLoggingCategory>

#include <algorithm>

namespace quillmarsh {

namespace {

Q_LOGGING_CATEGORY(lcEditors, "quillmarsh.rule_wizard.action_editors")

const QString kTemplate = QStringLiteral("template");
const QString kSubPath = QStringLiteral("subPath");
const QString kRegex = QStringLiteral("regex");
const QString kRegexReplace = QStringLiteral("regexReplace");

// Two boxes share the parameter "target", so a folder typed for a move and one typed for an unzip
// are kept apart; other boxes are named like their parameter.
QString boxParamKey(const QString &box) {
    return box == QStringLiteral("moveTarget") || box == QStringLiteral("unzipTarget") ? QStringLiteral("target") : box;
}

// The label is a key for translation, the template is the text applyPreset() takes.
QVariantMap preset(const char *labelKey, const QString &templateText) {
    return {{QStringLiteral("labelKey"), QString::fromLatin1(labelKey)}, {QStringLiteral("template"), templateText}};
}

// An empty text is written as null, as the rename handler reads an absent pattern.
QVariant textOrNull(const QString &text) {
    return text.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(text);
}

} // namespace

// The text goes to two places: the box keeps it beyond this entry, and the entry's parameters get
// it at once. Both are needed, because syncedParams() later copies box texts over the parameters.
void RuleActionStepState::editPersistentText(const QString &box, const QString &text) {
    persistent_.insert(box, text);
    updateEditParam(boxParamKey(box), text);
}

// An empty path leaves the box as it was. Recording the folder comes after the edit, so a failure
// there costs a log line and not the choice.
void RuleActionStepState::folderPicked(const QString &box, const QString &path) {
    if (path.isEmpty()) {
        return;
    }
    editPersistentText(box, path);
    try {
        RecentPathsService::instance().addPath(path);
    } catch (...) {
        qCWarning(lcEditors).noquote() << "recording a common folder failed:" << errorText(std::current_exception());
    }
    loadRecentPaths();
}

void RuleActionStepState::pickRecentPath(const QString &box, const QString &path) {
    editPersistentText(box, path);
}

// When reading fails the former list stays, and the signal is sent in either case.
void RuleActionStepState::loadRecentPaths() {
    try {
        RecentPathsService &service = RecentPathsService::instance();
        service.ensureLoaded();
        recentPaths_ = service.paths;
    } catch (...) {
        qCWarning(lcEditors).noquote() << "reading the common folders failed:" << errorText(std::current_exception());
    }
    Q_EMIT recentPathsChanged();
}

// With the home folder "/home/u", "/home/u/Docs/Work" is shown as "📁 Work". Elsewhere the last
// part is shown without the symbol, and the root has a label of its own.
QString RuleActionStepState::pathLabel(const QString &path) {
    const QString home = QDir::homePath();
    // The character after the home path must be a slash, or "/home/u2" would count as lying below
    // "/home/u". An empty home would match every absolute path and is ruled out first.
    if (!home.isEmpty() && home != QStringLiteral("/") && path.startsWith(home) && path.mid(home.size()).startsWith(u'/')) {
        const QStringList parts = path.mid(home.size()).split(u'/', Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            return QStringLiteral("📁 ") + parts.last();
        }
    }
    if (path == QStringLiteral("/")) {
        return QStringLiteral("💾 /");
    }
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // The home folder itself also ends here, as it has no part below home; a path without parts is
    // shown as it is.
    const QString last = parts.isEmpty() ? path : parts.last();
    // "Quarterly-Reports" becomes "Quarterly-Re...".
    return last.size() > 12 ? last.left(12) + QStringLiteral("...") : last;
}

QVariantList RuleActionStepState::templateBlocks(const QString &key) const {
    return dynamic_path_template::blocks(key, editParams().value(key).toString());
}

// Empty as long as the box does not exist; editSegment() and setTemplateParam() create the boxes.
QString RuleActionStepState::segmentText(const QString &boxKey) const {
    return segmentBoxes_.value(boxKey);
}

// Takes one keystroke in a literal box and returns the text and caret the box should then show.
// With "{Date}_{FileName}", typing "-" in place of "_" in box 0 gives "{Date}-{FileName}".
QVariantMap RuleActionStepState::editSegment(const QString &key, const QString &boxKey, const QString &text, int caret) {
    // Seeding comes first: rebuilt() leaves out a segment whose box is missing, so the untouched
    // literals would vanish on the first keystroke.
    dynamic_path_template::seedBoxes(key, editParams().value(key).toString(), segmentBoxes_);
    const QString cleaned = dynamic_path_template::withoutForbidden(key, text);
    // A refused character had moved the caret on by one, so it goes back by one: "a:" with caret 2
    // becomes "a" with caret 1. The clamp covers a paste that loses several characters.
    const int newCaret = cleaned == text ? caret : std::clamp(caret - 1, 0, int(cleaned.size()));
    segmentBoxes_.insert(boxKey, cleaned);
    // The parameter still holds the template from before this keystroke, the one the box ordinals
    // belong to.
    const QString rebuilt = dynamic_path_template::rebuilt(key, editParams().value(key).toString(), segmentBoxes_);
    // The box text must follow the parameter, or the next sync would put the old template back.
    persistent_.insert(key, rebuilt);
    updateEditParam(key, rebuilt);
    return {{QStringLiteral("text"), cleaned}, {QStringLiteral("caret"), newCaret}};
}

// A change made otherwise than by typing: the key's boxes are seeded afresh from the new
// template, so the next keystroke never rebuilds it from stale texts.
void RuleActionStepState::setTemplateParam(const QString &key, const QString &value) {
    dynamic_path_template::discardBoxes(key, segmentBoxes_);
    dynamic_path_template::seedBoxes(key, value, segmentBoxes_);
    persistent_.insert(key, value);
    updateEditParam(key, value);
}

// The token goes to the end of the template, wherever the caret is.
void RuleActionStepState::addDynamicBlock(const QString &key, const QString &token) {
    setTemplateParam(key, editParams().value(key).toString() + token);
}

// When the token occurs more than once the later ones stay; when it is absent the template is
// unchanged but its boxes are still seeded anew.
void RuleActionStepState::removeDynamicBlock(const QString &key, const QString &token) {
    setTemplateParam(key, dynamic_path_template::withoutFirst(editParams().value(key).toString(), token));
}

void RuleActionStepState::applyPreset(const QString &key, const QString &templateText) {
    setTemplateParam(key, templateText);
}

QStringList RuleActionStepState::chipTokens(bool renameMode) {
    return renameMode ? dynamic_path_template::renameModeTokens() : dynamic_path_template::pathModeTokens();
}

QString RuleActionStepState::tokenLabelKey(const QString &token) {
    return dynamic_path_template::tokenLabelKey(token);
}

// "{Date}_{Counter}" shows as "20260207_001.docx" when renaming; a path gets no extension.
QString RuleActionStepState::previewOf(const QString &templateText, bool renameMode) const {
    const QString text = dynamic_path_template::preview(templateText, t(QStringLiteral("actPreviewFile")), t(QStringLiteral("actPreviewDir")));
    return renameMode ? text + QStringLiteral(".docx") : text;
}

// Any key besides "subPath" and "folderName" gets the rename presets.
QVariantList RuleActionStepState::presetsFor(const QString &key) const {
    if (key == kSubPath) {
        return {preset("actPresetByYearMonth", "{Year}/{Month}"), preset("actPresetByQuarter", "{Year}/{Quarter}"),
                preset("actPresetByType", "{Extension}"), preset("actPresetByDate", "{Date}"),
                preset("actPresetByYearMonthDay", "{Year}/{Month}/{Day}")};
    }
    if (key == QStringLiteral("folderName")) {
        return {preset("actPresetMonthly", "{Year}/{Month}"), preset("actPresetDaily", "{Year}/{Month}/{Day}"),
                preset("actPresetProject", "Project_A/{Date}")};
    }
    return {preset("actPresetDatePrefix", "{Date}_{FileName}"),
            preset("actPresetProjectSuffix", "{FileName}_" + t(QStringLiteral("actPresetProjectSuffixValue"))),
            preset("actPresetFullStd", "{ParentDir}_{Date}_{Counter}")};
}

void RuleActionStepState::setSubPathEnabled(bool on) {
    setTemplateParam(kSubPath, on ? QStringLiteral("{Year}/{Month}") : QString());
}

// Switching on starts with a pattern that matches runs of digits and leaves the replacement as it
// is; switching off clears both.
void RuleActionStepState::setRegexEnabled(bool on) {
    if (on) {
        updateEditParam(kRegex, QStringLiteral("\\d+"));
        return;
    }
    // Both values are set on one copy of the parameters and written back together, so listeners
    // get one signal and never see a pattern cleared with its replacement still there.
    QVariantMap params = editParams();
    params[kRegex] = QVariant::fromValue(nullptr);
    params[kRegexReplace] = QVariant::fromValue(nullptr);
    editEntry_[QStringLiteral("params")] = params;
    Q_EMIT overlayChanged();
}

void RuleActionStepState::editRegex(const QString &text) {
    updateEditParam(kRegex, textOrNull(text));
}

void RuleActionStepState::editRegexReplace(const QString &text) {
    updateEditParam(kRegexReplace, textOrNull(text));
}

// Switching off empties the template, after which canCommit() accepts the rename only with a
// pattern.
void RuleActionStepState::setTemplateEnabled(bool on) {
    setTemplateParam(kTemplate, on ? QStringLiteral("{FileName}") : QString());
}

// Parameters without any entry give the empty text, as nothing has been chosen yet. Once there are
// some, a missing mode counts as "ignore".
QString RuleActionStepState::attributesPanelValue() const {
    const QVariantMap params = editParams();
    if (params.isEmpty()) {
        return QString();
    }
    const auto mode = [&](const char *key) {
        const QString value = params.value(QString::fromLatin1(key)).toString();
        return value.isEmpty() ? QStringLiteral("ignore") : value;
    };
    return attribute_value_text::write(mode("readOnly"), mode("hidden"));
}

void RuleActionStepState::applyAttributesReport(const QString &value) {
    for (const QString key : {QStringLiteral("readOnly"), QStringLiteral("hidden")}) {
        const std::optional<QString> mode = attribute_value_text::read(value, key);
        // An attribute the text does not mention keeps its stored mode. "ignore" is not empty, so
        // unticking does reach the parameters.
        if (mode && !mode->isEmpty()) {
            updateEditParam(key, *mode);
        }
    }
}

} // namespace quillmarsh
