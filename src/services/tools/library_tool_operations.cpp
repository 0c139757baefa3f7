#include "core/user_context.h"
#include "data/services/database_service.h"
#include "services/recent_paths_service.h"
#include "services/tools/library_item_lookup.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

namespace quillmarsh {

namespace {

using namespace tool_text;



QString currentUid() {
    return UserContext::instance().uid();
}


// Library times are shown as stored, in local time.
std::string localText(const DateTime &value) {
    return text(value.toLocal().toIso8601String());
}

RuleMatchMode matchModeOfLogic(const QString &logic) {
    return logic == QStringLiteral("AND") ? RuleMatchMode::all : RuleMatchMode::any;
}

ToolJson uuidAndName(const Rule &item) {
    ToolJson data = ToolJson::object();
    data["uuid"] = text(item.uuid);
    data["name"] = text(item.name);
    return data;
}

ToolJson givenUuid(const QString &uuid) {
    ToolJson data = ToolJson::object();
    data["uuid"] = text(uuid);
    return data;
}

ToolJson conditionTemplateForm(const Rule &item) {
    ToolJson json = uuidAndName(item);
    json["description"] = text(item.description.value_or(QString()));
    json["logic"] = item.matchMode == RuleMatchMode::all ? "AND" : "OR";
    json["conditions_json"] = item.conditionsJson ? ToolJson(text(*item.conditionsJson)) : ToolJson(nullptr);
    return json;
}

ToolJson actionTemplateForm(const Rule &item) {
    ToolJson json = uuidAndName(item);
    json["description"] = text(item.description.value_or(QString()));
    ToolJson actions = ToolJson::array();
    for (qsizetype i = 0; i < item.actions.size(); ++i) {
        actions.push_back(ToolService::_serializeAction(i, item.actions[i]));
    }
    json["actions"] = std::move(actions);
    return json;
}

ToolJson fileTypeGroupForm(const Rule &item) {
    ToolJson json = uuidAndName(item);
    json["extensions"] = textList(item.extensions);
    return json;
}

template <typename Form> ToolJson listOf(const QList<Rule> &items, Form form) {
    ToolJson list = ToolJson::array();
    for (const Rule &item : items) {
        list.push_back(form(item));
    }
    return list;
}

template <typename Form> ToolJson withCreatedAt(const Rule &item, Form form) {
    ToolJson json = form(item);
    json["created_at"] = localText(item.createdAt);
    return json;
}

Rule newItem(RuleKind kind, const QString &name) {
    Rule item;
    item.kind = kind;
    item.uuid = ToolService::_newUuid();
    item.uid = currentUid();
    item.name = name;
    return item;
}

const QString kSuccess = QStringLiteral("success");
const QString kTemplateNotFound = QStringLiteral("Err_TemplateNotFound");
const QString kConditionTemplateMissing = QStringLiteral("Condition template not found.");
const QString kActionTemplateMissing = QStringLiteral("Action template not found.");

} // namespace

// Condition templates.

QCoro::Task<ToolJson> ToolService::listConditionTemplates() {
    const QString requestId = _newUuid();
    ToolJson data = ToolJson::object();
    data["templates"] = listOf(parts_.database.getConditionTemplates(currentUid()), conditionTemplateForm);
    co_return _envelope(requestId, QStringLiteral("resources.condition_templates.list"), kSuccess, std::nullopt,
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::getConditionTemplate(QString uuid) {
    const QString requestId = _newUuid();
    const Rule item = requireLibraryItem(parts_.database.getConditionTemplates(currentUid()), uuid,
                                         kTemplateNotFound, kConditionTemplateMissing);
    co_return _envelope(requestId, QStringLiteral("resources.condition_templates.get"), kSuccess, std::nullopt,
                        withCreatedAt(item, conditionTemplateForm));
}

QCoro::Task<ToolJson> ToolService::createConditionTemplate(QString conditionsJson, std::optional<QString> description,
                                                           QString logic, QString name) {
    const QString requestId = _newUuid();
    Rule item = newItem(RuleKind::conditionTemplate, name);
    item.conditionsJson = conditionsJson;
    item.matchMode = matchModeOfLogic(logic);
    item.description = description.value_or(QString());
    parts_.database.saveConditionTemplate(item);
    co_return _envelope(requestId, QStringLiteral("resources.condition_templates.create"), QStringLiteral("created"),
                        QStringLiteral("Condition template ") + quoted(item.name) + QStringLiteral(" created."),
                        uuidAndName(item));
}

QCoro::Task<ToolJson> ToolService::updateConditionTemplate(ConditionTemplateUpdate update) {
    const QString requestId = _newUuid();
    Rule item = requireLibraryItem(parts_.database.getConditionTemplates(currentUid()), update.uuid,
                                   kTemplateNotFound, kConditionTemplateMissing);
    if (update.name) {
        item.name = *update.name;
    }
    if (update.conditionsJson) {
        item.conditionsJson = *update.conditionsJson;
    }
    if (update.logic) {
        item.matchMode = matchModeOfLogic(*update.logic);
    }
    if (update.description) {
        item.description = *update.description;
    }
    parts_.database.saveConditionTemplate(item);
    co_return _envelope(requestId, QStringLiteral("resources.condition_templates.update"), QStringLiteral("updated"),
                        QStringLiteral("Condition template ") + quoted(item.name) + QStringLiteral(" updated."),
                        uuidAndName(item));
}

QCoro::Task<ToolJson> ToolService::deleteConditionTemplate(QString uuid, ToolGrants grants) {
    _requireDeleteConfirm(grants);
    const QString requestId = _newUuid();
    Rule item = requireLibraryItem(parts_.database.getConditionTemplates(currentUid()), uuid, kTemplateNotFound,
                                   kConditionTemplateMissing);
    item.isDeleted = true;
    parts_.database.saveConditionTemplate(item);
    co_return _envelope(requestId, QStringLiteral("resources.condition_templates.delete"), QStringLiteral("deleted"),
                        QStringLiteral("Condition template ") + quoted(item.name) + QStringLiteral(" deleted."),
                        givenUuid(uuid));
}

// Action templates.

QCoro::Task<ToolJson> ToolService::listActionTemplates() {
    const QString requestId = _newUuid();
    ToolJson data = ToolJson::object();
    data["templates"] = listOf(parts_.database.getActionTemplates(currentUid()), actionTemplateForm);
    co_return _envelope(requestId, QStringLiteral("resources.action_templates.list"), kSuccess, std::nullopt,
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::getActionTemplate(QString uuid) {
    const QString requestId = _newUuid();
    const Rule item = requireLibraryItem(parts_.database.getActionTemplates(currentUid()), uuid, kTemplateNotFound,
                                         kActionTemplateMissing);
    co_return _envelope(requestId, QStringLiteral("resources.action_templates.get"), kSuccess, std::nullopt,
                        withCreatedAt(item, actionTemplateForm));
}

QCoro::Task<ToolJson> ToolService::createActionTemplate(ToolJson actions, std::optional<QString> description,
                                                        QString name) {
    const QString requestId = _newUuid();
    Rule item = newItem(RuleKind::actionTemplate, name);
    item.actions = _parseActionList(actions);
    item.description = description.value_or(QString());
    parts_.database.saveActionTemplate(item);
    co_return _envelope(requestId, QStringLiteral("resources.action_templates.create"), QStringLiteral("created"),
                        QStringLiteral("Action template ") + quoted(item.name) + QStringLiteral(" created."),
                        uuidAndName(item));
}

QCoro::Task<ToolJson> ToolService::updateActionTemplate(QString uuid, std::optional<ToolJson> actions,
                                                        std::optional<QString> description,
                                                        std::optional<QString> name) {
    const QString requestId = _newUuid();
    Rule item = requireLibraryItem(parts_.database.getActionTemplates(currentUid()), uuid, kTemplateNotFound,
                                   kActionTemplateMissing);
    if (name) {
        item.name = *name;
    }
    if (actions) {
        item.actions = _parseActionList(*actions);
    }
    if (description) {
        item.description = *description;
    }
    parts_.database.saveActionTemplate(item);
    co_return _envelope(requestId, QStringLiteral("resources.action_templates.update"), QStringLiteral("updated"),
                        QStringLiteral("Action template ") + quoted(item.name) + QStringLiteral(" updated."),
                        uuidAndName(item));
}

QCoro::Task<ToolJson> ToolService::deleteActionTemplate(QString uuid, ToolGrants grants) {
    _requireDeleteConfirm(grants);
    const QString requestId = _newUuid();
    Rule item = requireLibraryItem(parts_.database.getActionTemplates(currentUid()), uuid, kTemplateNotFound,
                                   kActionTemplateMissing);
    item.isDeleted = true;
    parts_.database.saveActionTemplate(item);
    co_return _envelope(requestId, QStringLiteral("resources.action_templates.delete"), QStringLiteral("deleted"),
                        QStringLiteral("Action template ") + quoted(item.name) + QStringLiteral(" deleted."),
                        givenUuid(uuid));
}

// File type groups.

namespace {
const QString kGroupNotFound = QStringLiteral("Err_GroupNotFound");
const QString kGroupMissing = QStringLiteral("File type group not found.");
} // namespace

QCoro::Task<ToolJson> ToolService::listFileTypeGroups() {
    const QString requestId = _newUuid();
    ToolJson data = ToolJson::object();
    data["groups"] = listOf(parts_.database.getCustomFileTypeGroups(currentUid()), fileTypeGroupForm);
    co_return _envelope(requestId, QStringLiteral("resources.file_type_groups.list"), kSuccess, std::nullopt,
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::getFileTypeGroup(QString uuid) {
    const QString requestId = _newUuid();
    const Rule item =
        requireLibraryItem(parts_.database.getCustomFileTypeGroups(currentUid()), uuid, kGroupNotFound, kGroupMissing);
    co_return _envelope(requestId, QStringLiteral("resources.file_type_groups.get"), kSuccess, std::nullopt,
                        withCreatedAt(item, fileTypeGroupForm));
}

QCoro::Task<ToolJson> ToolService::createFileTypeGroup(QStringList extensions, QString name) {
    const QString requestId = _newUuid();
    Rule item = newItem(RuleKind::fileTypeGroup, name);
    item.extensions = extensions;
    parts_.database.saveCustomFileTypeGroup(item);
    co_return _envelope(requestId, QStringLiteral("resources.file_type_groups.create"), QStringLiteral("created"),
                        QStringLiteral("File type group ") + quoted(item.name) + QStringLiteral(" created."),
                        fileTypeGroupForm(item));
}

QCoro::Task<ToolJson> ToolService::updateFileTypeGroup(QString uuid, std::optional<QStringList> extensions,
                                                       std::optional<QString> name) {
    const QString requestId = _newUuid();
    Rule item =
        requireLibraryItem(parts_.database.getCustomFileTypeGroups(currentUid()), uuid, kGroupNotFound, kGroupMissing);
    if (name) {
        item.name = *name;
    }
    if (extensions) {
        item.extensions = *extensions;
    }
    parts_.database.saveCustomFileTypeGroup(item);
    co_return _envelope(requestId, QStringLiteral("resources.file_type_groups.update"), QStringLiteral("updated"),
                        QStringLiteral("File type group ") + quoted(item.name) + QStringLiteral(" updated."),
                        fileTypeGroupForm(item));
}

QCoro::Task<ToolJson> ToolService::deleteFileTypeGroup(QString uuid, ToolGrants grants) {
    _requireDeleteConfirm(grants);
    const QString requestId = _newUuid();
    const Rule item =
        requireLibraryItem(parts_.database.getCustomFileTypeGroups(currentUid()), uuid, kGroupNotFound, kGroupMissing);
    parts_.database.deleteCustomFileTypeGroup(item.id);
    co_return _envelope(requestId, QStringLiteral("resources.file_type_groups.delete"), QStringLiteral("deleted"),
                        QStringLiteral("File type group ") + quoted(item.name) + QStringLiteral(" deleted."),
                        givenUuid(uuid));
}

// Common folders.

QCoro::Task<ToolJson> ToolService::listCommonDirs() {
    const QString requestId = _newUuid();
    QStringList dirs;
    for (const Rule &record : parts_.database.getRecentPaths(currentUid())) {
        dirs.append(record.sourceDirs.value(0));
    }
    ToolJson data = ToolJson::object();
    data["dirs"] = textList(dirs);
    data["count"] = dirs.size();
    co_return _envelope(requestId, QStringLiteral("resources.common_dirs.list"), kSuccess, std::nullopt,
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::addCommonDir(QString path) {
    const QString requestId = _newUuid();
    parts_.recentPaths.addPath(path);
    ToolJson data = ToolJson::object();
    data["path"] = text(path);
    co_return _envelope(requestId, QStringLiteral("resources.common_dirs.add"), kSuccess,
                        QStringLiteral("Directory ") + quoted(path) + QStringLiteral(" added."), std::move(data));
}

QCoro::Task<ToolJson> ToolService::removeCommonDir(QString path) {
    const QString requestId = _newUuid();
    parts_.recentPaths.removePath(path);
    ToolJson data = ToolJson::object();
    data["path"] = text(path);
    co_return _envelope(requestId, QStringLiteral("resources.common_dirs.remove"), kSuccess,
                        QStringLiteral("Directory ") + quoted(path) + QStringLiteral(" removed."), std::move(data));
}

} // namespace quillmarsh
