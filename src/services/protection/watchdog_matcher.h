#pragma once

#include "data/models/rule.h"
#include "services/protection/wildcard_cache.h"

#include <QString>
#include <QStringList>

// How protection rules and the fixed protections read a path. Paths and targets are compared in
// lexical normal form and ignoring case: over-matching only ever blocks more.
namespace quillmarsh::watchdog_matcher {

// The path under test: trimmed, lexically normalised, lower-cased.
QString normalizePath(const QString &path);

// A relative path joined to the working folder, as a file operation reads it; others unchanged.
QString absolutePath(const QString &path);

// Whether the normal form of an absolute folder is the folder itself but for case, and that of a
// name joined to such a folder is its own: then the normal form of the folder's child is the two
// joined, the name in lower case. A plain folder is not the root (its child's form would start
// with two separators); a plain name is not empty, "." or "..", and ends in no space.
bool isPlainFolder(const QString &path);
bool isPlainName(QStringView name);

// The root itself, or nothing at all.
bool isRootPath(const QString &normalizedPath);

// Strictly inside ~/.config, ~/.local or ~/.cache of any home (the folders themselves are not).
bool isInsideUserAppData(const QString &normalizedPath);

// The folder itself or anything in it, both in normal form; an empty folder holds nothing.
bool isInsideFolder(const QString &normalizedPath, const QString &folder);

// A folder rule's target in the same form as the path; empty when it names nothing.
QString folderTarget(const Rule &rule);

// A file rule's patterns: the target split at commas, each item trimmed and lower-cased, a bare
// ".ext" read as "*.ext", an item with a "/" normalised as a path.
QStringList filePatterns(const Rule &rule);

// A rule's target read once, for the many checks made against it: the folder of a folder rule,
// the patterns of a file rule.
struct PreparedTarget {
    QString folder;
    QStringList patterns;
};
PreparedTarget prepareTarget(const Rule &rule);

// Whether the rule covers the normalised path (folder: the folder itself or anything in it;
// file: a pattern matches the base name, or the whole path for a pattern with a "/").
bool matchesRule(const Rule &rule, const QString &normalizedPath, WildcardCache &patterns);
// The same with the rule's target prepared beforehand.
bool matchesPrepared(const Rule &rule, const PreparedTarget &target, const QString &normalizedPath,
                     WildcardCache &patterns);

} // namespace quillmarsh::watchdog_matcher
