#include "services/actions/file_utilities.h"

#include "core/off_loop.h"
#include "platform/error_description.h"
#include "platform/file_removal.h"
#include "platform/file_system_error.h"
#include "platform/folder_listing.h"
#include "platform/path_limits.h"
#include "platform/path_rules.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>


namespace quillmarsh {

namespace {

constexpr const char *kTag = "FileUtilities";
constexpr int kHashDigits = 6;
const QString kVersionMark = QStringLiteral("_V");

// The length of the text's UTF-8 form, counted without making it: every move asks it of its
// target. A lone surrogate is left to the encoder to count.
qsizetype byteLength(QStringView text) {
    qsizetype bytes = 0;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (character.isSurrogate()) {
            return text.toUtf8().size();
        }
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    }
    return bytes;
}

// path_rules::baseName of a path that does not end in a separator, without copying it.
QStringView lastNameOf(const QString &path) {
    return QStringView(path).sliced(path.lastIndexOf(path_rules::kSeparator) + 1);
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

// An empty folder; a folder that cannot be listed counts as not empty.
bool hasNoEntry(const QString &folder) {
    try {
        return platform::isFolderEmpty(folder);
    } catch (const platform::FileSystemError &) {
        return false;
    }
}

int removeEmptyFolders(const QStringList &deepestFirst) {
    int removed = 0;
    for (const QString &folder : deepestFirst) {
        if (!hasNoEntry(folder)) {
            continue;
        }
        try {
            platform::removeEmptyFolder(folder);
            ++removed;
            actionDebug(kTag, QStringLiteral("已删除空目录: ") + folder);
        } catch (const platform::FileSystemError &error) {
            actionDebug(kTag, QStringLiteral("删除空目录失败: ") + folder + QStringLiteral(", 原因: ") +
                                  platform::errorDescription(error.errorNumber()));
        }
    }
    return removed;
}

} // namespace

FileUtilities &FileUtilities::instance() {
    static FileUtilities shared;
    return shared;
}

bool FileUtilities::isTooLong(const QString &path) {
    const bool endsInSeparator = path.endsWith(path_rules::kSeparator);
    const QString trailingName = endsInSeparator ? path_rules::baseName(path) : QString();
    const QStringView lastName = endsInSeparator ? QStringView(trailingName) : lastNameOf(path);
    // A UTF-16 unit is at most three bytes of UTF-8: a text this short fits without counting.
    if (size_t(lastName.size()) * 3 <= platform::kMaxNameBytes && size_t(path.size()) * 3 <= platform::kMaxPathBytes) {
        return false;
    }
    const qsizetype nameBytes = byteLength(lastName);
    return static_cast<std::size_t>(nameBytes) > platform::kMaxNameBytes ||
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
    auto walk = [&kept] { return platform::foldersDeepestFirst(kept); };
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
