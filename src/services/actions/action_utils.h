#pragma once

#include "data/models/action_item.h"
#include "data/models/operation_log.h"
#include "services/actions/action_params.h"
#include "services/conditions/size_text.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

// Helpers that the action chain and its steps share.
namespace quillmarsh::action_utils {

// A fresh name of the program's own in the folder: FileFilter::kOwnTemporaryPrefix, the use
// ("part", "unzip", ...), a dash and twelve random hexadecimal digits, then the suffix. Short
// whatever the file's name, so it always fits.
QString ownTemporaryPath(const QString &folder, const QString &use, const QString &suffix = {});

// A relative sub-folder in normal form, or absent for none/blank/".". Raises SubPathError
// "subPath 不能是绝对路径", "subPath 不能包含驱动器字母" or "subPath 不能包含上级目录".
std::optional<QString> sanitizeSubPath(const std::optional<QString> &value);

// Expands {Year} {Month} {Day} {Date} {Quarter} {Extension} {FileName} {ParentDir} for one file,
// in that order (a value holding a later word gets that word expanded too). Dates come from the
// file's modification time when something exists at the path, else from the current local time.
QString resolvePathPlaceholders(const QString &templateText, const QString &filePath);

// The folder a move or copy writes into: the destination, or the destination joined with the
// sub-path expanded for the file. The template is checked, expanded, and the expansion checked
// again (no absolute path, no ".." part), and the folder must stay inside the destination, so
// a file's own name can never lead the step out of it. Raises SubPathError for a forbidden one.
struct SubPathTarget {
    QString folder;
    // The template as checked, before expansion; absent when no sub-path applies.
    std::optional<QString> subPath;
};
SubPathTarget resolveSubPathTarget(const QString &destination, const std::optional<QString> &subPath,
                                   const QString &filePath);

// The folder a create-folder step makes for the file, or absent (the step then does nothing):
// the destination, else "basePath" joined with "folderName", else the one of them present. Its
// placeholders are expanded for the file, from the first part holding one on, checked as a
// sub-path is; a "folderName" that is absolute or climbs out of its base raises SubPathError
// like sanitizeSubPath.
std::optional<QString> resolveCreateDirDestination(const ActionItem &action, const ActionParams &params,
                                                   const QString &filePath);

// "folderName" joined under "basePath" and made normal (a name that adds nothing gives the base);
// raises SubPathError like sanitizeSubPath for a name that is absolute or climbs out of the base.
QString joinCreateDirName(const QString &basePath, const std::optional<QString> &folderName);

// The path a move or copy would produce for the file, or absent without a destination.
std::optional<QString> buildDryRunTargetPath(const QString &filePath, const ActionItem &action,
                                             const ActionParams &params);

// The archive path beside a file or folder: "report.pdf" gives "report.zip" (shortened to fit).
QString buildCompressTargetPath(const QString &path);

// path itself when nothing exists there, else the first free "name(n).ext" for n = 1, 2, ...
// (the name shortened around "(n)" when it would not fit).
QString firstFreeNumberedPath(const QString &path);
// The same for a path just found taken: the first free "name(n).ext", its own name not asked again.
QString nextFreeNumberedPath(const QString &path);

// "zip", "tar", "tar.gz", "7z" or "rar"; any other or no "format" gives "zip".
QString normalizeCompressFormat(const ActionParams &params);

// Only an unzip that deletes its archive stops the chain: nothing is left to work on.
bool shouldShortCircuitAfterAction(const ActionItem &action, const ActionParams &params);

// Moves and deletes leave no file behind for a next step.
bool endsFileLife(ActionType type);

// Whether a successful step ends its chain: a move, a delete, or an unzip that deletes its archive.
// A rename does not: the next step works on the renamed file.
bool endsChain(const ActionItem &action, const ActionParams &params);

// "1023 B", "1.0 KB", "200.0 MB", "1.0 GB": the one size text that conditions print too.
using quillmarsh::formatFileSize;

// Whether an archive entry may be written into the folder: no absolute name, no ".." part
// (split at "/" and "\"), and the joined path stays inside the folder.
bool isPathSafeForExtraction(const QString &entryName, const QString &targetFolder);

// True when the folder has no entry; any error writes a debug line and answers false.
QCoro::Task<bool> isDirectoryEmpty(QString folder);

QCoro::Task<bool> isHidden(QString path);
QCoro::Task<bool> isReadOnly(QString path);

// The action types whose logged steps can be undone.
bool isUndoableType(ActionType type);

// Successful moves, copies, renames, unzips, compressions and attribute changes can be undone,
// once: a record already undone is refused.
bool canUndoAction(const OperationLog &record);

} // namespace quillmarsh::action_utils
