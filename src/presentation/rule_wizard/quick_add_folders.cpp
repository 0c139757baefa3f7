/*
 * Builds the quick-add list in three groups: the shell folders, then chat applications' folders,
 * then recent folders. Each later group depends on the earlier ones: the chat lookup needs the
 * resolved documents folder, and the recent folders are checked against all that is listed so far.
 * The disk is probed anew on each call and nothing is cached, so the result is a snapshot and a
 * folder may vanish before it is used.
 */
#include "presentation/rule_wizard/quick_add_folders.h"

#include "core/state_error.h"
#include "platform/data_folder.h"
#include "platform/documents_folder.h"
#include "platform/folder_exists.h"
#include "platform/path_rules.h"
#include "platform/shell_folders.h"
#include "services/recent_paths_service.h"

#include <QDir>
#include <QVariantMap>

#include <exception>

namespace quillmarsh {

namespace {

// The desktop's folder when it names one that exists, else $HOME/<fallback>.
QString shellFolder(const QString &reported, const QString &fallback) {
    // The fallback itself is not probed, so a shell entry can name a folder that does not exist;
    // whoever adds it must check.
    return isExistingFolder(reported) ? reported : path_rules::join(QDir::homePath(), fallback);
}

// The order of the candidates is their priority; an empty string means none exists.
QString firstExisting(const QStringList &candidates) {
    for (const QString &candidate : candidates) {
        if (isExistingFolder(candidate)) {
            return candidate;
        }
    }
    return QString();
}

QVariantMap entry(const QString &path, const QString &label, const QString &icon) {
    return {{QStringLiteral("path"), path}, {QStringLiteral("label"), label}, {QStringLiteral("icon"), icon}};
}

// Has no "path" key, and that absence is what marks a separator.
QVariantMap separator() {
    return {{QStringLiteral("label"), QString()}, {QStringLiteral("icon"), QString()}};
}

QVariantList chatFolders(const QString &documents) {
    const QString home = QDir::homePath();
    const QString local = platform::dataFolderBase();
    // One row per application, with the likelier places first. At most one folder per row is
    // listed, even when several exist.
    const struct {
        const char *label;
        const char *icon;
        QStringList candidates;
    } chats[] = {
        {"presetWeChat", "💬", {path_rules::join(documents, "WeChat Files"), path_rules::join(home, "WeChat Files")}},
        {"presetQQ", "🐧", {path_rules::join(documents, "Tencent Files"), path_rules::join(home, "Tencent Files")}},
        {"presetDingTalk", "📌", {path_rules::join(documents, "DingTalk"), path_rules::join(home, "Documents/DingTalk")}},
        {"presetFeishu", "🐦",
         local.isEmpty() ? QStringList()
                         : QStringList{path_rules::join(local, "Bytedance/Feishu"), path_rules::join(local, "Feishu"),
                                       path_rules::join(local, "Lark")}},
    };
    // Applications without a folder are left out, so the group can be empty and then gets no
    // separator.
    QVariantList found;
    for (const auto &chat : chats) {
        const QString path = firstExisting(chat.candidates);
        if (!path.isEmpty()) {
            found.append(entry(path, QLatin1String(chat.label), QString::fromUtf8(chat.icon)));
        }
    }
    return found;
}

// Compares the exact text. A separator reads as an empty path, so callers should rule out empty
// paths before asking.
bool holdsPath(const QVariantList &entries, const QString &path) {
    for (const QVariant &value : entries) {
        if (value.toMap().value(QStringLiteral("path")).toString() == path) {
            return true;
        }
    }
    return false;
}

// The user's common folders; none where the program's services are not built (a gallery).
QStringList recentPaths() {
    try {
        return RecentPathsService::instance().paths;
    } catch (const StateError &) {
        return {};
    }
}

QVariantList recentFolders(const QVariantList &listed) {
    QVariantList recent;
    for (const QString &path : recentPaths()) {
        // Checks the text first and the disk last, so only new paths cost a probe. With recent
        // paths [listed, /a/x, /a/x, missing] just /a/x is added, once, since the second is found
        // in the list being built.
        if (!path.isEmpty() && !holdsPath(listed, path) && !holdsPath(recent, path) && isExistingFolder(path)) {
            // The label is the folder's own name here, not a text key as in the other groups.
            recent.append(entry(path, path_rules::baseName(path), QStringLiteral("📁")));
        }
    }
    return recent;
}

} // namespace

bool isExistingFolder(const QString &path) {
    // A failing status query must not escape to the interface or stop the building of the list; it
    // counts as no folder.
    try {
        return !path.isEmpty() && platform::folderExists(path);
    } catch (const std::exception &) {
        return false;
    }
}

QVariantList buildQuickAddFolders() {
    // Resolved once and used twice, for the documents entry and for the chat candidates, so both
    // refer to the same place.
    const QString documents = shellFolder(platform::documentsFolder(), QStringLiteral("Documents"));
    QVariantList list{
        entry(shellFolder(platform::downloadsFolder(), QStringLiteral("Downloads")), QStringLiteral("presetDownloads"), QStringLiteral("📥")),
        entry(shellFolder(platform::desktopFolder(), QStringLiteral("Desktop")), QStringLiteral("presetDesktop"), QStringLiteral("🖥️")),
        entry(documents, QStringLiteral("presetDocuments"), QStringLiteral("📄")),
        entry(shellFolder(platform::picturesFolder(), QStringLiteral("Pictures")), QStringLiteral("presetPictures"), QStringLiteral("🖼️")),
        entry(shellFolder(platform::videosFolder(), QStringLiteral("Videos")), QStringLiteral("presetVideos"), QStringLiteral("🎬")),
        entry(shellFolder(platform::musicFolder(), QStringLiteral("Music")), QStringLiteral("presetMusic"), QStringLiteral("🎵")),
    };
    const QVariantList chats = chatFolders(documents);
    // The separator goes in only along with a group, so the list never ends in one.
    if (!chats.isEmpty()) {
        list.append(separator());
        list.append(chats);
    }
    // Must come after the chat folders are appended, or a recent chat folder would be listed
    // twice.
    const QVariantList recent = recentFolders(list);
    if (!recent.isEmpty()) {
        list.append(separator());
        list.append(recent);
    }
    return list;
}

} // namespace quillmarsh
