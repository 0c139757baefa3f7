#pragma once

#include "data/models/rule.h"
#include "services/conditions/file_handle.h"

#include <QHash>
#include <QString>

#include <optional>

// Which files belong to an automatic rule: its source folders with their subfolder settings
// (the rule's `sourceDirsMeta`) and the destinations of its actions, which never feed the rule
// again.
namespace quillmarsh::rule_scope {

// Source folder -> whether files in its subfolders belong to the rule. A folder without an
// entry includes its subfolders.
using SubfolderSettings = QHash<QString, bool>;

// The real-time reading: all or nothing. Elements that are not objects are passed over; a text
// that is not a JSON array, or any object whose "path" is not a text or whose
// "includeSubfolders" is neither a boolean nor null, gives no settings at all.
SubfolderSettings parseSubfolderMeta(const std::optional<QString> &meta);

// The full-scan reading: the elements in order up to the first one that cannot be read (or up
// to a decoding error); what was read before it stays.
SubfolderSettings readSubfolderMetaPrefix(const std::optional<QString> &meta);

// Whether folder's setting includes subfolders (true when it has no entry).
bool includesSubfolders(const SubfolderSettings &settings, const QString &folder);

// A path is in a source folder's scope when it is the folder, lies directly in it, or lies
// deeper while the folder includes its subfolders. Compared exactly: on this platform a name
// differing only in case is another file.
bool isInSourceFolder(const QString &path, const QString &folder, const SubfolderSettings &settings);

// Every path is in scope of a rule without source folders.
bool isInSourceScope(const QString &path, const Rule &rule, const SubfolderSettings &settings);

// The place an action's destination writes to, lower-cased and cleaned lexically ("." and ".."
// folded, runs of "/" collapsed, trailing blanks trimmed; it only decides what to pass over).
// Where no placeholder such as "{Year}" stands in the last name, the place is that folder and
// what lies below it; where one does, it is every path that begins with the text up to the
// placeholder ("/sorted/photos-{Year}" covers "/sorted/photos-2024/x"). Placeholders in the
// folders above are dropped.
struct DestinationCover {
    QString prefix;
    // The folder itself and below; else a plain text prefix.
    bool folder = true;

    // Whether the path (in its normal form) lies in the place.
    bool covers(const QString &normalizedPath) const;

    friend bool operator==(const DestinationCover &, const DestinationCover &) = default;
};

// Absent when the destination is absent or empty, or when nothing but the root is left (a
// relative template such as "{Year}/{Month}" must not cover every file).
std::optional<DestinationCover> destinationCover(const std::optional<QString> &destination);

// True when any action of the rule writes to a place that covers the file's path (in its normal
// form), so that the rule's own output never triggers it again. Letter case is ignored: skipping
// fails safe.
bool isCoveredByDestination(const FileHandle &file, const Rule &rule);

// What every run over a rule's folders passes over: files no run takes (FileFilter::shouldIgnore:
// the program's own temporary files, system and office lock files...) and the rule's own output,
// already sorted into one of its destinations.
bool isLeftOutOfScan(const FileHandle &file, const Rule &rule);

} // namespace quillmarsh::rule_scope
