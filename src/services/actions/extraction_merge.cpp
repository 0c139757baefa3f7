/*
 * Merges a staged extraction into a folder by renames and can take the merge back. plan compares
 * the two trees and lists the steps, apply carries them out and moves replaced files to the trash,
 * and rollBack reverses steps in the opposite order, either when apply fails or from a stored
 * list. Paths in the steps are relative, so the same step names an entry in both staging and
 * folder. The text functions turn steps and outcomes into JSON and back.
 */
#include "services/actions/extraction_merge.h"

#include "core/bounded_json.h"
#include "core/error_text.h"
#include "platform/folder_listing.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"
#include "platform/trash.h"
#include "services/actions/action_utils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <ranges>

#include <nlohmann/json.hpp>

namespace quillmarsh::extraction_merge {

namespace {

QFileInfo entryInfo(const QString &path) {
    QFileInfo info(path);
    // Without caching, every question goes to the file system, so an answer from before a rename
    // is not reused.
    info.setCaching(false);
    return info;
}

void planInto(const QString &from, const QString &to, const QString &relative, bool allowOverwrite,
              Plan &plan) {
    QList<platform::FolderEntry> children = platform::listFolder(from);
    // Sorting makes the order of the steps independent of the order in which the folder is listed.
    std::sort(children.begin(), children.end(),
              [](const platform::FolderEntry &a, const platform::FolderEntry &b) { return a.name < b.name; });
    for (const platform::FolderEntry &child : children) {
        const QString target = path_rules::join(to, child.name);
        const QString childRelative = relative.isEmpty() ? child.name : relative + u'/' + child.name;
        const bool childIsFolder = child.kind == platform::EntryKind::folder;
        if (!entryExists(target)) {
            plan.steps.append({childRelative, false});
        } else if (childIsFolder && isRealFolder(target)) {
            planInto(child.path, target, childRelative, allowOverwrite, plan);
        } else if (allowOverwrite && !childIsFolder && !isRealFolder(target)) {
            plan.steps.append({childRelative, true});
        } else {
            ++plan.keptExisting;
        }
    }
}

// Where the file a step replaced went: the trash keeps the moment in whole local seconds.
std::optional<QString> trashedOriginal(const QString &target, const QDateTime &since) {
    const QDateTime local = since.toLocalTime();
    // Rounded down so that a file trashed in the starting second still counts: with a start at
    // 10:15:30.750, a trash time of 10:15:30 would otherwise look too early.
    const QDateTime wholeSeconds = local.addMSecs(-local.time().msec());
    return platform::Trash::latestTrashedFrom(target, wholeSeconds);
}

} // namespace

bool entryExists(const QString &path) {
    const QFileInfo info = entryInfo(path);
    return info.exists() || info.isSymLink();
}

bool isRealFolder(const QString &path) {
    const QFileInfo info = entryInfo(path);
    return info.isDir() && !info.isSymLink();
}

// Climbs until something exists and answers the last missing path: for docs/new/deep with only
// docs present, that is docs/new. An existing path gives an empty string, and the check for a path
// that is its own parent ends the loop at the root.
QString firstMissingAncestor(const QString &path) {
    QString missing;
    for (QString at = path_rules::normalize(path); !entryExists(at); at = path_rules::parent(at)) {
        missing = at;
        if (at == path_rules::parent(at)) {
            break;
        }
    }
    return missing;
}

void removeCreatedParents(const QString &folder, const QString &createdBase) {
    if (createdBase.isEmpty()) {
        return;
    }
    // Begins at the folder's parent, so the folder itself must be gone already. rmdir refuses a
    // folder that is not empty, which ends the climb before a folder holding other content is
    // removed.
    for (QString at = path_rules::parent(folder); path_rules::isInside(at, path_rules::parent(createdBase));
         at = path_rules::parent(at)) {
        if (!QDir().rmdir(at)) {
            break;
        }
    }
}

Plan plan(const QString &staging, const QString &folder, bool allowOverwrite) {
    Plan made;
    planInto(staging, folder, QString(), allowOverwrite, made);
    return made;
}

Applied apply(const Plan &plan, const QString &staging, const QString &folder) {
    // Taken before the first move to the trash, because rollBack uses it to find the originals
    // trashed by this run.
    const QDateTime started = QDateTime::currentDateTime();
    Applied applied;
    QList<Step> done;
    try {
        for (const Step &step : plan.steps) {
            const QString target = path_rules::join(folder, step.relative);
            if (step.replaces) {
                // The user's file goes to the trash, never for good; one the trash refuses stays.
                const std::optional<QString> inTrash =
                    isRealFolder(target) ? std::nullopt : platform::Trash::moveToTrash(target);
                if (!inTrash) {
                    ++applied.keptExisting;
                    continue;
                }
                applied.replaced.append({step.relative, *inTrash});
            } else if (entryExists(target)) {
                ++applied.keptExisting;
                continue;
            }
            // Noted before the rename: if the rename fails after the original went to the trash,
            // rollBack must still see this step to bring the original back.
            done.append(step);
            platform::NoReplaceRename::rename(path_rules::join(staging, step.relative), target);
            applied.created.append(step.relative);
        }
    } catch (...) {
        rollBack(done, staging, folder, started);
        throw;
    }
    return applied;
}

QStringList rollBack(const QList<Step> &steps, const QString &staging, const QString &folder,
                     const QDateTime &since) {
    QStringList notRestored;
    for (const Step &step : std::ranges::reverse_view(steps)) {
        // Stored steps are read back from the store: none may lead outside either folder.
        if (!action_utils::isPathSafeForExtraction(step.relative, folder) ||
            !action_utils::isPathSafeForExtraction(step.relative, staging)) {
            continue;
        }
        const QString staged = path_rules::join(staging, step.relative);
        const QString target = path_rules::join(folder, step.relative);
        // The disk tells whether a step was carried out: its staged entry is gone and its target
        // exists. A step that never ran is thus left alone, and so is a target that another
        // program created.
        if (!entryExists(staged) && entryExists(target)) {
            QDir().mkpath(path_rules::parent(staged));
            platform::NoReplaceRename::rename(target, staged);
        }
        if (!step.replaces || entryExists(target)) {
            continue;
        }
        try {
            const std::optional<QString> inTrash = trashedOriginal(target, since);
            if (inTrash) {
                platform::Trash::restoreTo(*inTrash, target);
            }
        } catch (const std::exception &error) {
            notRestored << step.relative + QStringLiteral(" (") + errorText(error) + u')';
        }
    }
    return notRestored;
}

// A folder that did not exist before needs no lists, so just the flag is written. Otherwise a
// replaced file appears in both lists, because apply adds its path to `created` as well.
QString undoMeta(bool folderExisted, const Applied &applied) {
    nlohmann::json meta{{"folderExisted", folderExisted}};
    if (folderExisted) {
        nlohmann::json created = nlohmann::json::array();
        for (const QString &path : applied.created) {
            created.push_back(path.toStdString());
        }
        meta["created"] = std::move(created);
        nlohmann::json replaced = nlohmann::json::array();
        for (const Replaced &item : applied.replaced) {
            replaced.push_back({{"path", item.relative.toStdString()}, {"trash", item.inTrash.toStdString()}});
        }
        meta["replaced"] = std::move(replaced);
    }
    return QString::fromStdString(meta.dump());
}

QString stepsToText(const QList<Step> &steps) {
    nlohmann::json list = nlohmann::json::array();
    for (const Step &step : steps) {
        list.push_back({{"path", step.relative.toStdString()}, {"replaces", step.replaces}});
    }
    return QString::fromStdString(list.dump());
}

// One malformed item rejects the whole list, so a partial set of steps is never returned; an empty
// array is valid and gives an empty list. is_object must be tested first, since value() throws on
// other JSON types.
std::optional<QList<Step>> stepsFromText(const QString &text) {
    const nlohmann::json list = parseStoredJson(text.toStdString());
    if (!list.is_array()) {
        return std::nullopt;
    }
    QList<Step> steps;
    for (const nlohmann::json &item : list) {
        if (!item.is_object() || !item.value("path", nlohmann::json()).is_string() ||
            !item.value("replaces", nlohmann::json()).is_boolean()) {
            return std::nullopt;
        }
        steps.append({QString::fromStdString(item["path"].get<std::string>()), item["replaces"].get<bool>()});
    }
    return steps;
}


QString outcomeToText(const Outcome &outcome) {
    nlohmann::json text{{"undoMeta", outcome.undoMeta.toStdString()}};
    if (outcome.message) {
        text["message"] = outcome.message->toStdString();
    }
    return QString::fromStdString(text.dump());
}

// undoMeta is required, while a message that is missing or not a string is simply left unset.
std::optional<Outcome> outcomeFromText(const QString &text) {
    const nlohmann::json read = parseStoredJson(text.toStdString());
    if (!read.is_object() || !read.value("undoMeta", nlohmann::json()).is_string()) {
        return std::nullopt;
    }
    Outcome outcome{QString::fromStdString(read["undoMeta"].get<std::string>()), std::nullopt};
    if (read.value("message", nlohmann::json()).is_string()) {
        outcome.message = QString::fromStdString(read["message"].get<std::string>());
    }
    return outcome;
}

} // namespace quillmarsh::extraction_merge
