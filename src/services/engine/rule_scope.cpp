/*
 * Decides whether a file lies in a rule's source folders and whether it already sits in a place
 * the rule's actions write to. The stored settings text is decoded into a map from folder to flag,
 * which callers hand to the scope checks. Destination templates become lower-cased prefixes,
 * tested against the file's normalized path. parseSubfolderMeta and destinationCover keep their
 * results in per-thread memos keyed by the text, so what they compute must depend on that text
 * alone.
 */
#include "services/engine/rule_scope.h"

#include "core/bounded_json.h"
#include "core/bounded_memo.h"
#include "core/file_filter.h"
#include "platform/path_rules.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace quillmarsh::rule_scope {

namespace {

enum class ElementKind { notObject, unreadable, entry };

struct MetaElement {
    ElementKind kind = ElementKind::notObject;
    QString path;
    bool includeSubfolders = true;
};

// A missing or null includeSubfolders counts as true; any other value that is not a boolean makes
// the whole element unreadable. The kind matters to readEntries, whose all-or-nothing reading
// forgives a non-object but not an unreadable object.
MetaElement readElement(const nlohmann::json &element) {
    if (!element.is_object()) {
        return {};
    }
    const auto path = element.find("path");
    if (path == element.end() || !path->is_string()) {
        return {ElementKind::unreadable, {}, true};
    }
    MetaElement read{ElementKind::entry, QString::fromStdString(path->get<std::string>()), true};
    const auto include = element.find("includeSubfolders");
    if (include != element.end() && !include->is_null()) {
        if (!include->is_boolean()) {
            return {ElementKind::unreadable, {}, true};
        }
        read.includeSubfolders = include->get<bool>();
    }
    return read;
}

// The decoded array, or absent for an absent, empty or undecodable text and for any other JSON.
std::optional<nlohmann::json> decodeArray(const std::optional<QString> &meta) {
    if (!meta || meta->isEmpty()) {
        return std::nullopt;
    }
    auto decoded = parseStoredJson(meta->toStdString());
    if (decoded.is_discarded() || !decoded.is_array()) {
        return std::nullopt;
    }
    return decoded;
}

enum class Reading { allOrNothing, prefix };

// The entries in order. All or nothing passes over elements that are not objects and gives
// nothing for an unreadable object; a prefix stops at the first element that is not an entry.
SubfolderSettings readEntries(const std::optional<QString> &meta, Reading reading) {
    const auto array = decodeArray(meta);
    SubfolderSettings settings;
    if (!array) {
        return settings;
    }
    // For [{"path":"/a"}, 5, {"path":"/b","includeSubfolders":false}] all or nothing passes over
    // the 5 and gives /a true and /b false, while a prefix stops at the 5 and gives /a alone. A
    // path listed twice keeps its later flag, since insert replaces.
    for (const auto &element : *array) {
        const MetaElement read = readElement(element);
        if (read.kind == ElementKind::entry) {
            settings.insert(read.path, read.includeSubfolders);
        } else if (reading == Reading::prefix) {
            break;
        } else if (read.kind == ElementKind::unreadable) {
            // Entries already gathered are dropped too, so every folder falls back to including
            // its subfolders.
            return {};
        }
    }
    return settings;
}

std::optional<DestinationCover> coverOf(const QString &destination) {
    static const QRegularExpression placeholderGroup(QStringLiteral("\\{[^}]*\\}"));
    static const QRegularExpression separatorRun(QStringLiteral("/{2,}"));
    static const QRegularExpression trailingBlanks(QStringLiteral("\\s+$"));
    QString cleaned = destination.toLower();
    cleaned.remove(trailingBlanks);
    cleaned = path_rules::normalize(cleaned);
    const qsizetype lastName = cleaned.lastIndexOf(path_rules::kSeparator) + 1;
    // The search starts at the last name, because only a placeholder there turns the cover into a
    // plain text prefix. "/Sorted/{Year}/Photos-{Month}" is cut to "/sorted/{year}/photos-";
    // removing "{year}" and collapsing the doubled slash then leaves "/sorted/photos-".
    const QRegularExpressionMatch placeholder = placeholderGroup.match(cleaned, lastName);
    DestinationCover cover{placeholder.hasMatch() ? cleaned.left(placeholder.capturedStart()) : cleaned,
                           !placeholder.hasMatch()};
    cover.prefix.remove(placeholderGroup);
    cover.prefix.replace(separatorRun, QStringLiteral("/"));
    // "/{Year}/{Month}" shrinks to "/", which as a prefix would match every absolute path.
    if (cover.prefix.isEmpty() || path_rules::isRoot(cover.prefix)) {
        return std::nullopt;
    }
    return cover;
}

} // namespace

SubfolderSettings parseSubfolderMeta(const std::optional<QString> &meta) {
    if (!meta || meta->isEmpty()) {
        return {};
    }
    // The engine tests every enabled rule on every file event; each rule brings the same texts.
    thread_local MemoByText<SubfolderSettings> settings;
    return settings.of(*meta, [](const QString &text) { return readEntries(text, Reading::allOrNothing); });
}

SubfolderSettings readSubfolderMetaPrefix(const std::optional<QString> &meta) {
    return readEntries(meta, Reading::prefix);
}

bool includesSubfolders(const SubfolderSettings &settings, const QString &folder) {
    return settings.value(folder, true);
}

bool isInSourceFolder(const QString &path, const QString &folder, const SubfolderSettings &settings) {
    if (path == folder) {
        return true;
    }
    // The added separator keeps "/inbox/a" out of "/in". For folder "/in" the search below starts
    // at index 4: "/in/b.txt" has no further separator and is a direct child, "/in/a/b.txt" has
    // one at index 5 and needs the subfolder setting.
    const QString prefix = folder + path_rules::kSeparator;
    if (!path.startsWith(prefix)) {
        return false;
    }
    const bool directChild = path.indexOf(path_rules::kSeparator, prefix.size()) < 0;
    return directChild || includesSubfolders(settings, folder);
}

bool isInSourceScope(const QString &path, const Rule &rule, const SubfolderSettings &settings) {
    if (rule.sourceDirs.isEmpty()) {
        return true;
    }
    for (const QString &folder : rule.sourceDirs) {
        if (isInSourceFolder(path, folder, settings)) {
            return true;
        }
    }
    return false;
}

bool DestinationCover::covers(const QString &normalizedPath) const {
    if (!normalizedPath.startsWith(prefix)) {
        return false;
    }
    // A folder cover must end at a name boundary: "/sorted/photos" does not cover
    // "/sorted/photos2/x". Testing for equal size first keeps the index inside the text.
    return !folder || normalizedPath.size() == prefix.size() ||
           normalizedPath[prefix.size()] == path_rules::kSeparator;
}

std::optional<DestinationCover> destinationCover(const std::optional<QString> &destination) {
    if (!destination || destination->isEmpty()) {
        return std::nullopt;
    }
    thread_local MemoByText<std::optional<DestinationCover>> covers;
    return covers.of(*destination, coverOf);
}

bool isCoveredByDestination(const FileHandle &file, const Rule &rule) {
    const QString &lowered = file.normalizedPath();
    for (const ActionItem &action : rule.actions) {
        const auto cover = destinationCover(action.destination);
        if (cover && cover->covers(lowered)) {
            return true;
        }
    }
    return false;
}

bool isLeftOutOfScan(const FileHandle &file, const Rule &rule) {
    return FileFilter::shouldIgnore(file.path()) || isCoveredByDestination(file, rule);
}

} // namespace quillmarsh::rule_scope
