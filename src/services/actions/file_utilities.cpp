#include "services/actions/file_utilities.h"

#include "core/path_rules.h"
#include "platform/path_limits.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/off_loop.h"
#include "services/watchdog_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "FileUtilities";
constexpr int kHashDigits = 6;
const QString kVersionMark = QStringLiteral("_V");

qsizetype byteLength(const QString &text) {
    return text.toUtf8().size();
}

// The longest start of text that fits in maxBytes of UTF-8 without splitting a character.
QString leadingBytes(const QString &text, qsizetype maxBytes) {
    QString kept;
    qsizetype used = 0;
    for (const uint codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
        used += byteLength(character);
        if (used > maxBytes) {
            break;
        }
        kept += character;
    }
    return kept;
}

QString nameHash(const QString &name) {
    return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex())
        .left(kHashDigits);
}

// Whether stem is base itself (ignoring case) or base as withNameSuffix shortened it.
bool isStemOf(const QString &stem, const QString &base) {
    if (stem.compare(base, Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QString shortMark = kVersionMark + nameHash(base);
    return stem.endsWith(shortMark) && base.startsWith(stem.chopped(shortMark.size()), Qt::CaseInsensitive);
}

// Lists a folder without following links: its real sub-folders, or false when it cannot be read.
bool listSubFolders(const QString &folder, QStringList &subFolders) {
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        return false;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            continue;
        }
        const QString child = path_rules::join(folder, name);
        struct stat info {};
        if (::lstat(QFile::encodeName(child).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            subFolders << child;
        }
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    return complete;
}

// Every folder of the tree that could be listed, deepest first; an unreadable folder is left
// out together with everything below it.
void collectDepthFirst(const QString &folder, QStringList &ordered) {
    QStringList subFolders;
    if (!listSubFolders(folder, subFolders)) {
        return;
    }
    for (const QString &sub : subFolders) {
        collectDepthFirst(sub, ordered);
    }
    ordered << folder;
}

bool hasNoEntry(const QString &folder) {
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        return false;
    }
    bool empty = true;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

int removeEmptyFolders(const QStringList &deepestFirst) {
    int removed = 0;
    for (const QString &folder : deepestFirst) {
        if (!hasNoEntry(folder)) {
            continue;
        }
        if (::rmdir(QFile::encodeName(folder).constData()) == 0) {
            ++removed;
            actionDebug(kTag, QStringLiteral("已删除空目录: ") + folder);
        } else {
            actionDebug(kTag, QStringLiteral("删除空目录失败: ") + folder + QStringLiteral(", 原因: ") +
                                  QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    return removed;
}

} // namespace

QCoro::Task<bool> watchdogAllows(QString path) {
    WatchdogService &watchdog = WatchdogService::instance();
    co_await watchdog.ensureLoaded();
    co_return watchdog.check(path).allowed;
}

FileUtilities &FileUtilities::instance() {
    static FileUtilities shared;
    return shared;
}

bool FileUtilities::isTooLong(const QString &path) {
    return static_cast<std::size_t>(byteLength(path_rules::baseName(path))) > platform::kMaxNameBytes ||
           static_cast<std::size_t>(byteLength(path)) > platform::kMaxPathBytes;
}

QString FileUtilities::truncatePath(const QString &path) const {
    if (!isTooLong(path)) {
        return path;
    }
    return withNameSuffix(path, QString());
}

QString FileUtilities::withNameSuffix(const QString &path, const QString &suffix) const {
    const QString folder = path_rules::parent(path);
    const QString extension = path_rules::extension(path);
    const QString base = path_rules::baseNameWithoutExtension(path);
    const QString whole = path_rules::join(folder, base + suffix + extension);
    if (!isTooLong(whole)) {
        return whole;
    }
    const qsizetype nameRoom =
        std::min<qsizetype>(platform::kMaxNameBytes, platform::kMaxPathBytes - byteLength(folder) - 1);
    const qsizetype keep =
        nameRoom - byteLength(extension) - byteLength(suffix) - kVersionMark.size() - kHashDigits;
    if (keep <= 0) {
        return whole;
    }
    return path_rules::join(folder, leadingBytes(base, keep) + kVersionMark + nameHash(base) + suffix + extension);
}

QString FileUtilities::getNextVersion(const QString &targetPath, const QStringList &existingPaths) const {
    static const QRegularExpression versioned(QStringLiteral("^(.+?)_V([0-9]+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString base = path_rules::baseNameWithoutExtension(targetPath);
    qlonglong highest = 0;
    for (const QString &existing : existingPaths) {
        const QRegularExpressionMatch match = versioned.match(path_rules::baseNameWithoutExtension(existing));
        if (match.hasMatch() && isStemOf(match.captured(1), base)) {
            // A number too large to read counts as 0.
            highest = std::max(highest, match.captured(2).toLongLong());
        }
    }
    return withNameSuffix(targetPath, kVersionMark + QString::number(highest + 1));
}

QCoro::Task<int> FileUtilities::vacuumEmptyDirectories(QString root, ProtectionCheck allowed) const {
    if (!QFileInfo(root).isDir()) {
        throw ActionError(QStringLiteral("根目录不存在: ") + root);
    }
    const QString kept = path_rules::normalize(root.trimmed());
    // Work for the thread pool captures by reference only: GCC 12 destroys a closure that is
    // built inside a co_await twice, which only a trivially destructible closure survives.
    // The locals stay alive in this suspended frame until the work is done.
    auto walk = [&kept] {
        QStringList ordered;
        collectDepthFirst(kept, ordered);
        return ordered;
    };
    const QStringList deepestFirst = co_await runOffLoop(std::move(walk));
    // The protection check lives on the event loop; ask it for every folder before removing any.
    QStringList removable;
    for (qsizetype i = 0; i < deepestFirst.size(); ++i) {
        const QString folder = deepestFirst[i];
        if (path_rules::equalsIgnoringCase(folder, kept)) {
            continue;
        }
        const bool mayRemove = co_await allowed(folder);
        if (mayRemove) {
            removable << folder;
        } else {
            actionDebug(kTag, QStringLiteral("Protected directory kept: ") + folder);
        }
    }
    auto remove = [&removable] { return removeEmptyFolders(removable); };
    const int removed = co_await runOffLoop(std::move(remove));
    co_return removed;
}

} // namespace quillmarsh
