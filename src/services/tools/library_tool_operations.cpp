/*
 * Answers the tool calls on condition templates, action templates, file type groups and common
 * folders. The first three share one road: a LibraryFamily holds what differs between them, and
 * each call builds a family over the repository and lets it find, change, store and envelope the
 * item. Changes run inside one awaited write, so the lookup and the save belong together, and the
 * answer is made from the item just saved. Common folders have no uuid and bypass the families;
 * they are read from the recent paths and changed through the recent paths service.
 */
#include "core/user_context.h"
#include "data/repositories/library_repository.h"
#include "data/services/database_service.h"
#include "services/recent_paths_service.h"
#include "services/tools/library_item_lookup.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

#include <functional>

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
    // The comparison is exact: "AND" means all conditions, and any other text, "and" included,
    // means any of them.
    return logic == QStringLiteral("AND") ? RuleMatchMode::all : RuleMatchMode::any;
}

// The base of every form below, and on its own the answer to creating or updating a template.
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
    // A missing description is shown as an empty text, while missing conditions are shown as null.
    json["description"] = text(item.description.value_or(QString()));
    json["logic"] = item.matchMode == RuleMatchMode::all ? "AND" : "OR";
    // The conditions stay one JSON text inside the answer; they aren't parsed into it.
    json["conditions_json"] = item.conditionsJson ? ToolJson(text(*item.conditionsJson)) : ToolJson(nullptr);
    return json;
}

ToolJson actionTemplateForm(const Rule &item) {
    ToolJson json = uuidAndName(item);
    json["description"] = text(item.description.value_or(QString()));
    ToolJson actions = ToolJson::array();
    for (qsizetype i = 0; i < item.actions.size(); ++i) {
        // The position in the list is passed along, counted from 0, so the order of the stored
        // actions matters.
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
    // Starts as an array, so an empty library is answered with [] and not with null.
    ToolJson list = ToolJson::array();
    for (const Rule &item : items) {
        list.push_back(form(item));
    }
    return list;
}

// Used for a single item only; the entries of a list carry no creation time.
template <typename Form> ToolJson withCreatedAt(const Rule &item, Form form) {
    ToolJson json = form(item);
    json["created_at"] = localText(item.createdAt);
    return json;
}

// The caller fills in the fields of its family. The kind has to fit the family that saves the
// item, as nothing in createAnswer compares the two.
Rule newItem(RuleKind kind, const QString &name) {
    Rule item;
    item.kind = kind;
    item.uuid = ToolService::_newUuid();
    // The same uid the families list by, so that the new item is found again by its owner.
    item.uid = currentUid();
    item.name = name;
    return item;
}

const QString kSuccess = QStringLiteral("success");

// What the operations of one library family share: where its items come from, how they are
// shown, and how an unknown uuid is answered.
struct LibraryFamily {
    // Plain pointers that are not copied, so they must point to text that lives as long as the
    // family; string literals do.
    const char *toolPrefix;
    const char *listKey;
    const char *noun;
    // Fetches the list anew on each call, so a lookup inside a write sees what is stored at that
    // moment.
    std::function<QList<Rule>()> items;
    std::function<void(Rule &)> save;
    // A template stays stored, marked deleted; a file type group's record goes.
    std::function<void(Rule &)> remove;
    // A plain function pointer, which is enough because a form depends on nothing but the item.
    ToolJson (*form)(const Rule &);
    QString notFoundCode;
    QString notFoundMessage;

    // For the action templates and the verb "get" this gives "resources.action_templates.get".
    QString toolId(const char *verb) const { return QLatin1String(toolPrefix) + u'.' + QLatin1String(verb); }
    // Searches only the family's own list for the current user, so the uuid of an item of another
    // family is answered as not found.
    Rule require(const QString &uuid) const {
        return requireLibraryItem(items(), uuid, notFoundCode, notFoundMessage);
    }

    ToolJson listAnswer() const {
        ToolJson data = ToolJson::object();
        data[listKey] = listOf(items(), form);
        return ToolService::_envelope(ToolService::_newUuid(), toolId("list"), kSuccess, std::nullopt,
                                      std::move(data));
    }
    ToolJson getAnswer(const QString &uuid) const {
        const QString requestId = ToolService::_newUuid();
        // An unknown uuid throws while the arguments are built, so no envelope is made for it.
        return ToolService::_envelope(requestId, toolId("get"), kSuccess, std::nullopt,
                                      withCreatedAt(require(uuid), form));
    }
    // "created", "updated" or "deleted", with the message naming the stored item.
    ToolJson changeAnswer(const QString &requestId, const char *verb, const char *status, const QString &name,
                          ToolJson data) const {
        // With the noun "Action template" and the status "created" the message reads: the noun,
        // the quoted name, then "created" and a full stop.
        return ToolService::_envelope(
            requestId, toolId(verb), QLatin1String(status),
            QLatin1String(noun) + u' ' + quoted(name) + u' ' + QLatin1String(status) + u'.', std::move(data));
    }
    // Stores a new item and answers with `data` of it.
    ToolJson createAnswer(const QString &requestId, Rule item, ToolJson (*data)(const Rule &)) const {
        // Saved first and read afterwards: save gets the item by reference, so whatever it sets is
        // already there when the answer is made.
        save(item);
        return changeAnswer(requestId, "create", "created", item.name, data(item));
    }
    // Changes the listed item as `change` says, stores it and answers with `data` of it.
    ToolJson updateAnswer(const QString &requestId, const QString &uuid, const std::function<void(Rule &)> &change,
                          ToolJson (*data)(const Rule &)) const {
        Rule item = require(uuid);
        // The change is applied to a copy of the listed item, so a throw from it leaves the stored
        // one as it was. The message then names the item by its new name: renaming A to B reports
        // B.
        change(item);
        save(item);
        return changeAnswer(requestId, "update", "updated", item.name, data(item));
    }
    ToolJson deleteAnswer(const QString &requestId, const QString &uuid) const {
        // This copy outlives the stored record, so the message can still name an item whose record
        // has just been removed.
        Rule item = require(uuid);
        remove(item);
        return changeAnswer(requestId, "delete", "deleted", item.name, givenUuid(uuid));
    }
};

// A field the request gives replaces the item's.
template <typename Field, typename Given> void assignGiven(Field &field, const std::optional<Given> &given) {
    // Absent means unchanged, which differs from empty: a given empty text or list does replace
    // the old value.
    if (given) {
        field = *given;
    }
}

// The functions hold the repository by reference, so a family must not outlive it. The same holds
// for the two families below.
LibraryFamily conditionTemplates(LibraryRepository &db) {
    return {"resources.condition_templates",
            "templates",
            "Condition template",
            [&db] { return db.getConditionTemplates(currentUid()); },
            [&db](Rule &item) { db.saveConditionTemplate(item); },
            [&db](Rule &item) {
                // The item comes from require with all its fields, so saving it again changes
                // nothing but the mark.
                item.isDeleted = true;
                db.saveConditionTemplate(item);
            },
            conditionTemplateForm,
            QStringLiteral("Err_TemplateNotFound"),
            QStringLiteral("Condition template not found.")};
}

LibraryFamily actionTemplates(LibraryRepository &db) {
    return {"resources.action_templates",
            "templates",
            "Action template",
            [&db] { return db.getActionTemplates(currentUid()); },
            [&db](Rule &item) { db.saveActionTemplate(item); },
            [&db](Rule &item) {
                item.isDeleted = true;
                db.saveActionTemplate(item);
            },
            actionTemplateForm,
            QStringLiteral("Err_TemplateNotFound"),
            QStringLiteral("Action template not found.")};
}

LibraryFamily fileTypeGroups(LibraryRepository &db) {
    return {"resources.file_type_groups",
            "groups",
            "File type group",
            [&db] { return db.getCustomFileTypeGroups(currentUid()); },
            [&db](Rule &item) { db.saveCustomFileTypeGroup(item); },
            [&db](Rule &item) { db.deleteCustomFileTypeGroup(item.id); },
            fileTypeGroupForm,
            QStringLiteral("Err_GroupNotFound"),
            QStringLiteral("File type group not found.")};
}

} // namespace

// Condition templates.

QCoro::Task<ToolJson> ToolService::listConditionTemplates() {
    co_return conditionTemplates(library_).listAnswer();
}

QCoro::Task<ToolJson> ToolService::getConditionTemplate(QString uuid) {
    co_return conditionTemplates(library_).getAnswer(uuid);
}

QCoro::Task<ToolJson> ToolService::createConditionTemplate(QString conditionsJson,
                                                           std::optional<QString> description, QString logic,
                                                           QString name) {
    const QString requestId = _newUuid();
    Rule item = newItem(RuleKind::conditionTemplate, name);
    item.conditionsJson = conditionsJson;
    item.matchMode = matchModeOfLogic(logic);
    item.description = description.value_or(QString());
    const LibraryFamily family = conditionTemplates(library_);
    const ToolJson answer = co_await library_.store().awaitedWrite(
        [&] { return family.createAnswer(requestId, std::move(item), uuidAndName); });
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::updateConditionTemplate(ConditionTemplateUpdate update) {
    const QString requestId = _newUuid();
    const auto change = [&update](Rule &item) {
        assignGiven(item.name, update.name);
        assignGiven(item.conditionsJson, update.conditionsJson);
        if (update.logic) {
            item.matchMode = matchModeOfLogic(*update.logic);
        }
        assignGiven(item.description, update.description);
    };
    const LibraryFamily family = conditionTemplates(library_);
    const ToolJson answer = co_await library_.store().awaitedWrite(
        [&] { return family.updateAnswer(requestId, update.uuid, change, uuidAndName); });
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::deleteConditionTemplate(QString uuid, ToolGrants grants) {
    _requireDeleteConfirm(grants);
    const QString requestId = _newUuid();
    const LibraryFamily family = conditionTemplates(library_);
    const ToolJson answer =
        co_await library_.store().awaitedWrite([&] { return family.deleteAnswer(requestId, uuid); });
    co_return answer;
}

// Action templates.

QCoro::Task<ToolJson> ToolService::listActionTemplates() {
    co_return actionTemplates(library_).listAnswer();
}

QCoro::Task<ToolJson> ToolService::getActionTemplate(QString uuid) {
    co_return actionTemplates(library_).getAnswer(uuid);
}

QCoro::Task<ToolJson> ToolService::createActionTemplate(ToolJson actions, std::optional<QString> description,
                                                        QString name) {
    const QString requestId = _newUuid();
    Rule item = newItem(RuleKind::actionTemplate, name);
    item.actions = _parseActionList(actions);
    item.description = description.value_or(QString());
    const LibraryFamily family = actionTemplates(library_);
    const ToolJson answer = co_await library_.store().awaitedWrite(
        [&] { return family.createAnswer(requestId, std::move(item), uuidAndName); });
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::updateActionTemplate(QString uuid, std::optional<ToolJson> actions,
                                                        std::optional<QString> description,
                                                        std::optional<QString> name) {
    const QString requestId = _newUuid();
    const auto change = [&](Rule &item) {
        assignGiven(item.name, name);
        if (actions) {
            item.actions = _parseActionList(*actions);
        }
        assignGiven(item.description, description);
    };
    const LibraryFamily family = actionTemplates(library_);
    const ToolJson answer = co_await library_.store().awaitedWrite(
        [&] { return family.updateAnswer(requestId, uuid, change, uuidAndName); });
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::deleteActionTemplate(QString uuid, ToolGrants grants) {
    _requireDeleteConfirm(grants);
    const QString requestId = _newUuid();
    const LibraryFamily family = actionTemplates(library_);
    const ToolJson answer =
        co_await library_.store().awaitedWrite([&] { return family.deleteAnswer(requestId, uuid); });
    co_return answer;
}

// File type groups.

QCoro::Task<ToolJson> ToolService::listFileTypeGroups() {
    co_return fileTypeGroups(library_).listAnswer();
}

QCoro::Task<ToolJson> ToolService::getFileTypeGroup(QString uuid) {
    co_return fileTypeGroups(library_).getAnswer(uuid);
}

QCoro::Task<ToolJson> ToolService::createFileTypeGroup(QStringList extensions, QString name) {
    const QString requestId = _newUuid();
    Rule item = newItem(RuleKind::fileTypeGroup, name);
    item.extensions = extensions;
    const LibraryFamily family = fileTypeGroups(library_);
    const ToolJson answer = co_await library_.store().awaitedWrite(
        [&] { return family.createAnswer(requestId, std::move(item), fileTypeGroupForm); });
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::updateFileTypeGroup(QString uuid, std::optional<QStringList> extensions,
                                                       std::optional<QString> name) {
    const QString requestId = _newUuid();
    const auto change = [&](Rule &item) {
        assignGiven(item.name, name);
        assignGiven(item.extensions, extensions);
    };
    const LibraryFamily family = fileTypeGroups(library_);
    const ToolJson answer = co_await library_.store().awaitedWrite(
        [&] { return family.updateAnswer(requestId, uuid, change, fileTypeGroupForm); });
    co_return answer;
}

QCoro::Task<ToolJson> ToolService::deleteFileTypeGroup(QString uuid, ToolGrants grants) {
    _requireDeleteConfirm(grants);
    const QString requestId = _newUuid();
    const LibraryFamily family = fileTypeGroups(library_);
    const ToolJson answer =
        co_await library_.store().awaitedWrite([&] { return family.deleteAnswer(requestId, uuid); });
    co_return answer;
}

// Common folders.

QCoro::Task<ToolJson> ToolService::listCommonDirs() {
    const QString requestId = _newUuid();
    QStringList dirs;
    for (const Rule &record : library_.getRecentPaths(currentUid())) {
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
    co_await parts_.database.store().awaitedWrite([&] { parts_.recentPaths.addPath(path); });
    ToolJson data = ToolJson::object();
    data["path"] = text(path);
    co_return _envelope(requestId, QStringLiteral("resources.common_dirs.add"), kSuccess,
                        QStringLiteral("Directory ") + quoted(path) + QStringLiteral(" added."),
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::removeCommonDir(QString path) {
    const QString requestId = _newUuid();
    co_await parts_.database.store().awaitedWrite([&] { parts_.recentPaths.removePath(path); });
    ToolJson data = ToolJson::object();
    data["path"] = text(path);
    co_return _envelope(requestId, QStringLiteral("resources.common_dirs.remove"), kSuccess,
                        QStringLiteral("Directory ") + quoted(path) + QStringLiteral(" removed."),
                        std::move(data));
}

} // namespace quillmarsh
