/*
 * Decides whether a protection rule covers a path, by comparing their texts alone. A rule's target
 * is first prepared into a folder or a list of wildcard patterns, and matchesPrepared then tests a
 * path against it; matchesRule does both for a single check. Paths must already have gone through
 * normalizePath, since the folder comparison does no case folding of its own.
 */
#include "services/protection/watchdog_matcher.h"

#include "platform/path_rules.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace quillmarsh::watchdog_matcher {

namespace {

// Built once, on first use, with the home folder escaped so its characters are taken literally.
// The closing slash in the pattern is what leaves out the folders themselves.
const QRegularExpression &userAppDataPattern() {
    // Homes under /home, root's home, and the current home wherever it lies.
    static const QRegularExpression pattern = [] {
        const QString home = QRegularExpression::escape(path_rules::normalizeIgnoringCase(QDir::homePath()));
        return QRegularExpression(
            QStringLiteral("^(?:/home/[^/]+|/root|%1)/\\.(?:config|local|cache)/").arg(home),
            QRegularExpression::CaseInsensitiveOption);
    }();
    return pattern;
}

QString filePattern(const QString &item) {
    const QString pattern = item.trimmed().toLower();
    if (pattern.contains(path_rules::kSeparator)) {
        return path_rules::normalize(pattern);
    }
    // ".tmp" becomes "*.tmp", while ".t?p" already has a wildcard and a lone "." is too short;
    // both stay as they are.
    const bool bareExtension =
        pattern.size() > 1 && pattern.startsWith(u'.') && !pattern.contains(u'*') && !pattern.contains(u'?');
    return bareExtension ? u'*' + pattern : pattern;
}

bool matchesFilePattern(const QString &pattern, const QString &normalizedPath, WildcardCache &patterns) {
    if (pattern.contains(path_rules::kSeparator)) {
        return patterns.matches(pattern, normalizedPath);
    }
    // Read in place: every protection check asks it of every file rule's patterns.
    return patterns.matches(pattern, path_rules::baseNameIn(normalizedPath));
}

} // namespace

// "/data/ab" starts with "/data/a" but has "b" where a separator must follow, so it is outside.
// The sizes are compared first, which keeps the index in range.
bool isInsideFolder(const QString &normalizedPath, const QString &folder) {
    if (folder.isEmpty()) {
        return false;
    }
    // Compared in place: every check of every path runs this for each folder rule.
    return normalizedPath.startsWith(folder) && (normalizedPath.size() == folder.size() ||
                                                 normalizedPath[folder.size()] == path_rules::kSeparator);
}

QString normalizePath(const QString &path) {
    return path_rules::normalizeIgnoringCase(path.trimmed());
}

QString absolutePath(const QString &path) {
    const QString trimmed = path.trimmed();
    // Empty text is returned as it is; joining it would turn it into the working folder.
    if (trimmed.isEmpty() || path_rules::isAbsolute(trimmed)) {
        return path;
    }
    return path_rules::join(QDir::currentPath(), trimmed);
}

bool isPlainFolder(const QString &path) {
    // An absolute path is not empty, so back() has a character to read; the order of the tests
    // matters.
    return path_rules::isAbsolute(path) && !path_rules::isRoot(path) && !path.back().isSpace() &&
           path_rules::normalize(path) == path;
}

bool isPlainName(QStringView name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.back().isSpace();
}

bool isRootPath(const QString &normalizedPath) {
    return normalizedPath.isEmpty() || path_rules::isRoot(normalizedPath);
}

bool isInsideUserAppData(const QString &normalizedPath) {
    return userAppDataPattern().match(normalizedPath).hasMatch();
}

QString folderTarget(const Rule &rule) {
    return normalizePath(rule.target.value_or(QString()));
}

QStringList filePatterns(const Rule &rule) {
    QStringList result;
    for (const QString &item : rule.target.value_or(QString()).split(u',')) {
        const QString pattern = filePattern(item);
        // "*.tmp,,.bak" gives two patterns, as empty items are dropped.
        if (!pattern.isEmpty()) {
            result.append(pattern);
        }
    }
    return result;
}

PreparedTarget prepareTarget(const Rule &rule) {
    // Fills only the half that matchesPrepared reads for this type, so target and rule must belong
    // together.
    if (rule.watchdogType == WatchdogType::dir) {
        return {folderTarget(rule), {}};
    }
    return {QString(), filePatterns(rule)};
}

bool matchesRule(const Rule &rule, const QString &normalizedPath, WildcardCache &patterns) {
    return matchesPrepared(rule, prepareTarget(rule), normalizedPath, patterns);
}

bool matchesPrepared(const Rule &rule, const PreparedTarget &target, const QString &normalizedPath,
                     WildcardCache &patterns) {
    if (rule.watchdogType == WatchdogType::dir) {
        return isInsideFolder(normalizedPath, target.folder);
    }
    return std::any_of(target.patterns.begin(), target.patterns.end(), [&](const QString &pattern) {
        return matchesFilePattern(pattern, normalizedPath, patterns);
    });
}

} // namespace quillmarsh::watchdog_matcher
