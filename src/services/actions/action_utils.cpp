/*
 * Works out the paths that steps use and answers questions about how a step affects its file, its
 * chain and its undo. A sub-path template is checked raw, filled in for the file, checked again as
 * expanded, and finally joined to the destination and tested to lie within it. Move, copy and
 * create-folder targets share that route, so a dry run built on it projects the same folder. Bad
 * sub-paths raise SubPathError, which callers must expect. The numbered-name functions only look
 * at the disk and reserve nothing.
 */
#include "services/actions/action_utils.h"

#include "core/file_filter.h"
#include "platform/error_description.h"
#include "platform/file_attributes.h"
#include "platform/file_identity.h"
#include "platform/file_system_error.h"
#include "platform/folder_listing.h"
#include "platform/path_rules.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/file_utilities.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>


namespace quillmarsh::action_utils {

namespace {

const QString kAbsoluteSubPath = QStringLiteral("subPath 不能是绝对路径");
const QString kDriveLetterSubPath = QStringLiteral("subPath 不能包含驱动器字母");
const QString kParentSubPath = QStringLiteral("subPath 不能包含上级目录");

// Anything at the path, a dangling link included: a name that is taken.
bool somethingExists(const QString &path) {
    return platform::FileIdentity::entryOf(path).kind != platform::PathEntry::Kind::missing;
}

// Compares whole parts: "a/../b" matches, while "a..b" is an ordinary name.
bool hasParentPart(const QString &relative, const QRegularExpression &separators) {
    return relative.split(separators).contains(QStringLiteral(".."));
}

// The expansion may put a file's own name into the path; it must not climb out of the
// destination or leave it by an absolute path.
void checkExpandedSubPath(const QString &expanded) {
    // A template that was relative can turn absolute: "{Extension}/docs" becomes "/docs" when the
    // extension is empty.
    if (path_rules::isAbsolute(expanded)) {
        throw SubPathError(SubPathError::Kind::absolute, kAbsoluteSubPath);
    }
    // Looks at the parts before any normalizing, so a ".." brought in by a file or folder name is
    // refused wherever it stands.
    if (hasParentPart(expanded, QRegularExpression(QStringLiteral("/")))) {
        throw SubPathError(SubPathError::Kind::parentNavigation, kParentSubPath);
    }
}

// The template expanded for the file, the expansion checked like the template was.
QString checkedExpansion(const QString &checkedTemplate, const QString &filePath) {
    // Expects a template that sanitizeSubPath has passed; the second check covers what the
    // placeholders added.
    const QString expanded = resolvePathPlaceholders(checkedTemplate, filePath);
    checkExpandedSubPath(expanded);
    return expanded;
}

void reportListingError(const QString &folder, int errorNumber) {
    actionDebug("ActionUtils", QStringLiteral("检查目录是否为空失败: ") + folder +
                                   QStringLiteral(", 错误: ") +
                                   platform::errorDescription(errorNumber));
}

} // namespace

// The name is the prefix, the use, a dash, 12 random hex digits and the suffix. Id128 writes the
// UUID without braces or dashes, so the cut yields digits alone. Whether the path is free is not
// tested.
QString ownTemporaryPath(const QString &folder, const QString &use, const QString &suffix) {
    return path_rules::join(folder, QLatin1String(FileFilter::kOwnTemporaryPrefix) + use + u'-' +
                                        QUuid::createUuid().toString(QUuid::Id128).left(12) + suffix);
}

std::optional<QString> sanitizeSubPath(const std::optional<QString> &value) {
    const std::optional<QString> text = stringOrNull(value);
    if (!text) {
        return std::nullopt;
    }
    if (path_rules::isAbsolute(*text)) {
        throw SubPathError(SubPathError::Kind::absolute, kAbsoluteSubPath);
    }
    // Also refuses "C:docs", which has no separator after the colon.
    static const QRegularExpression driveLetterPrefixPattern(QStringLiteral("^[a-zA-Z]:"));
    if (driveLetterPrefixPattern.match(*text).hasMatch()) {
        throw SubPathError(SubPathError::Kind::driveLetter, kDriveLetterSubPath);
    }
    // The parent test below looks only at the start of the path, so it relies on normalize having
    // folded inner ".." parts first.
    const QString normal = path_rules::normalize(*text);
    if (normal.isEmpty() || normal == QLatin1String(".")) {
        return std::nullopt;
    }
    // The slash in the prefix matters: a folder named "..docs" is a normal name and passes.
    if (normal == QLatin1String("..") || normal.startsWith(QStringLiteral("../"))) {
        throw SubPathError(SubPathError::Kind::parentNavigation, kParentSubPath);
    }
    return normal;
}

QString resolvePathPlaceholders(const QString &templateText, const QString &filePath) {
    const QFileInfo info(filePath);
    // A path with nothing at it, as when a target is projected before the file exists, takes its
    // date parts from the current time.
    const QDateTime time =
        somethingExists(filePath) ? info.lastModified().toLocalTime() : QDateTime::currentDateTime();
    const QDate date = time.date();
    // The quarter uses integer division: May gives (5 - 1) / 3 + 1 = 2, so "Q2", and December
    // gives 11 / 3 + 1 = 4.
    const std::pair<const char *, QString> values[] = {
        {"{Year}", QString::number(date.year())},
        {"{Month}", date.toString(QStringLiteral("MM"))},
        {"{Day}", date.toString(QStringLiteral("dd"))},
        {"{Date}", date.toString(QStringLiteral("yyyyMMdd"))},
        {"{Quarter}", QStringLiteral("Q") + QString::number((date.month() - 1) / 3 + 1)},
        {"{Extension}", path_rules::extension(filePath).mid(1).toLower()},
        {"{FileName}", path_rules::baseNameWithoutExtension(filePath)},
        {"{ParentDir}", path_rules::baseName(path_rules::parent(filePath))},
    };
    QString result = templateText;
    // The words are replaced in table order and case-sensitively, so "{year}" stays as written. A
    // {FileName} value that itself contains "{ParentDir}" is expanded too, which is one reason
    // checkedExpansion tests the finished text and not the single values.
    for (const auto &[word, value] : values) {
        result.replace(QLatin1String(word), value);
    }
    return result;
}

SubPathTarget resolveSubPathTarget(const QString &destination, const std::optional<QString> &subPath,
                                   const QString &filePath) {
    const std::optional<QString> checked = sanitizeSubPath(subPath);
    if (!checked) {
        // Without a sub-path the destination comes back exactly as given, not normalized.
        return {destination, std::nullopt};
    }
    // With destination "/data" and "{Year}/{Quarter}", a file last modified in May 2024 gets
    // "/data/2024/Q2".
    const QString folder = path_rules::normalize(path_rules::join(destination, checkedExpansion(*checked, filePath)));
    // Last test, on the joined result: the destination itself or a folder below it is accepted.
    if (!path_rules::equals(folder, destination) && !path_rules::isInside(folder, destination)) {
        throw SubPathError(SubPathError::Kind::parentNavigation, kParentSubPath);
    }
    // The second value is the checked template with its placeholders still in it, not the
    // expansion.
    return {folder, checked};
}

namespace {

// A folder whose parts from the first one holding a placeholder on are a template for the file:
// the parts before stay as written, the rest is checked and expanded as a sub-path is.
QString expandFolderForFile(const QString &folder, const QString &filePath) {
    const qsizetype brace = folder.indexOf(u'{');
    if (brace < 0) {
        return folder;
    }
    // Cuts at the separator before the first brace, so a part is never split: "/data/in-{Year}/x"
    // gives the fixed folder "/data" and the template "in-{Year}/x".
    const qsizetype cut = folder.lastIndexOf(path_rules::kSeparator, brace);
    // No separator before the brace means the whole text is a template, as in "{Year}/in". There
    // is no fixed folder to stay within, and the result remains relative.
    if (cut < 0) {
        const std::optional<QString> checked = sanitizeSubPath(folder);
        return checked ? path_rules::normalize(checkedExpansion(*checked, filePath)) : folder;
    }
    // For "/{Year}" the cut is at 0 and left(0) would be empty, so the root is passed explicitly.
    const QString fixed = cut == 0 ? QString(path_rules::kSeparator) : folder.left(cut);
    return resolveSubPathTarget(fixed, folder.mid(cut + 1), filePath).folder;
}

} // namespace

std::optional<QString> resolveCreateDirDestination(const ActionItem &action, const ActionParams &params,
                                                   const QString &filePath) {
    // A non-blank destination wins, and the parameters are then not read at all.
    if (const std::optional<QString> destination = stringOrNull(action.destination)) {
        return expandFolderForFile(*destination, filePath);
    }
    const CreateDirParams read = CreateDirParams::read(params);
    // One value alone serves as the complete folder path; with neither there is no destination.
    if (!read.basePath || !read.folderName) {
        const std::optional<QString> alone = read.basePath ? read.basePath : read.folderName;
        return alone ? std::optional<QString>(expandFolderForFile(*alone, filePath)) : std::nullopt;
    }
    // The join comes before the expansion, so base "/data/{Year}" with name "in" is split again
    // into "/data" and the template "{Year}/in".
    return expandFolderForFile(joinCreateDirName(*read.basePath, read.folderName), filePath);
}

QString joinCreateDirName(const QString &basePath, const std::optional<QString> &folderName) {
    const std::optional<QString> name = sanitizeSubPath(folderName);
    // A blank name or "." leaves just the base path. Only the name goes through sanitizeSubPath;
    // the base may be absolute.
    return path_rules::normalize(name ? path_rules::join(basePath, *name) : basePath);
}

std::optional<QString> buildDryRunTargetPath(const QString &filePath, const ActionItem &action,
                                             const ActionParams &params) {
    const std::optional<QString> destination = stringOrNull(action.destination);
    if (!destination) {
        return std::nullopt;
    }
    const MoveCopyParams read = MoveCopyParams::read(params, action.type == ActionType::copyFile);
    const SubPathTarget target = resolveSubPathTarget(*destination, read.subPath, filePath);
    // Keeps the file's own name and does not look whether it is already taken in the target
    // folder.
    return path_rules::join(target.folder, path_rules::baseName(filePath));
}

// "/a/report.txt" leads to "/a/report.zip" beside the source, before truncatePath applies its
// length rule. An existing file there is not considered.
QString buildCompressTargetPath(const QString &path) {
    return FileUtilities::instance().truncatePath(path_rules::join(
        path_rules::parent(path), path_rules::baseNameWithoutExtension(path) + QStringLiteral(".zip")));
}

QString firstFreeNumberedPath(const QString &path) {
    return somethingExists(path) ? nextFreeNumberedPath(path) : path;
}

// Tries "(1)", "(2)" and so on and never answers the given path itself, unlike
// firstFreeNumberedPath. The loop has no upper limit and needs withNameSuffix to give a new name
// for each number. Another program can take the name before the caller creates it.
QString nextFreeNumberedPath(const QString &path) {
    for (int n = 1;; ++n) {
        const QString candidate =
            FileUtilities::instance().withNameSuffix(path, u'(' + QString::number(n) + u')');
        if (!somethingExists(candidate)) {
            return candidate;
        }
    }
}

QString normalizeCompressFormat(const ActionParams &params) {
    const std::optional<QString> requested = stringOrNull(paramValue(params, "format"));
    static const QStringList known{QStringLiteral("zip"), QStringLiteral("tar"), QStringLiteral("tar.gz"),
                                   QStringLiteral("7z"), QStringLiteral("rar")};
    // Compares whole words after lower-casing: "TAR.GZ" gives "tar.gz", while "tgz" and a missing
    // format give "zip".
    if (requested && known.contains(requested->toLower())) {
        return requested->toLower();
    }
    return QStringLiteral("zip");
}

// Once the archive is deleted after unpacking, later steps would have no file to work on.
bool shouldShortCircuitAfterAction(const ActionItem &action, const ActionParams &params) {
    return action.type == ActionType::unzip && UnzipParams::read(params).deleteArchive;
}

bool endsFileLife(ActionType type) {
    return type == ActionType::moveFile || type == ActionType::deleteFile;
}

// Needs the parameters as well as the type, because an unzip ends the chain only when it deletes
// its archive.
bool endsChain(const ActionItem &action, const ActionParams &params) {
    return endsFileLife(action.type) || shouldShortCircuitAfterAction(action, params);
}

bool isPathSafeForExtraction(const QString &entryName, const QString &targetFolder) {
    // Archives made elsewhere may name entries with "\" and drive roots; refuse those forms too.
    static const QRegularExpression absoluteName(QStringLiteral(R"(^([/\\]|[a-zA-Z]:[/\\]))"));
    // Splitting on both separators finds the ".." in "docs\..\x", which a split on "/" alone would
    // see as one name.
    static const QRegularExpression anySeparator(QStringLiteral(R"([/\\])"));
    if (absoluteName.match(entryName).hasMatch() || hasParentPart(entryName, anySeparator)) {
        return false;
    }
    const QString folder = path_rules::normalize(targetFolder);
    const QString joined = path_rules::normalize(path_rules::join(folder, entryName));
    // Equality is allowed for an entry such as "./" that names the target folder itself.
    return joined == folder || path_rules::isInside(joined, folder);
}

// The folder is taken by value so that the coroutine owns it even if the caller's string is gone
// before it finishes. A listing error is logged and answers false, so a folder that cannot be read
// is never reported as empty.
QCoro::Task<bool> isDirectoryEmpty(QString folder) {
    try {
        co_return platform::isFolderEmpty(folder);
    } catch (const platform::FileSystemError &error) {
        reportListingError(folder, error.errorNumber());
        co_return false;
    }
}

QCoro::Task<bool> isHidden(QString path) {
    co_return platform::FileAttributes::isHidden(path);
}

QCoro::Task<bool> isReadOnly(QString path) {
    co_return platform::FileAttributes::isReadOnly(path);
}

bool isUndoableType(ActionType type) {
    switch (type) {
    case ActionType::moveFile:
    case ActionType::copyFile:
    case ActionType::renameFile:
    case ActionType::unzip:
    case ActionType::compress:
    case ActionType::forceRemoveReadOnly:
    case ActionType::modifyFileAttributes:
        return true;
    // Types not listed, deleteFile among them, cannot be undone; a new type stays that way until
    // it is added above.
    default:
        return false;
    }
}

bool canUndoAction(const OperationLog &record) {
    // A failed step left nothing to reverse by this rule, and the undone flag keeps a record from
    // being undone twice.
    return isUndoableType(record.actionType) && record.success && !record.undone;
}

} // namespace quillmarsh::action_utils
