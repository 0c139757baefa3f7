/*
 * Keeps a small JSON file on disk while an operation runs, so that a later start can tell which
 * operations never finished. Entering a scope writes its marker, leaving it deletes the marker,
 * and the check at start reports and deletes what an earlier run left. An empty folder path turns
 * all of this off. Standard exceptions from writing, listing and removing are swallowed, so
 * trouble with markers does not stop the caller.
 */
#include "services/cloud/crash_markers.h"

#include "core/bounded_json.h"
#include "platform/data_folder.h"
#include "platform/file_removal.h"
#include "platform/folder_exists.h"
#include "platform/folder_listing.h"
#include "platform/process_identity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

namespace {

const QString kMarkerSuffix = QStringLiteral(".marker");

// A missing key or a null gives "unknown"; a value that is no string is given as its JSON text, so
// the number 42 becomes "42".
QString textOr(const nlohmann::json &marker, const char *key) {
    const auto found = marker.find(key);
    if (found == marker.end() || found->is_null()) {
        return QStringLiteral("unknown");
    }
    return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
}

std::optional<nlohmann::json> readMarker(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    nlohmann::json marker = parseStoredJson(std::string_view(bytes.constData(), bytes.size()));
    // The callers look up keys in the result, so anything but an object counts as unreadable.
    if (!marker.is_object()) {
        return std::nullopt;
    }
    return marker;
}

// A marker of a second instance that is running now: its operation is still going on.
bool belongsToRunningInstance(const nlohmann::json &marker) {
    // A marker without an integer pid cannot be matched to a process and is treated as left over.
    const auto pid = marker.find("pid");
    return pid != marker.end() && pid->is_number_integer() &&
           platform::isOtherInstanceOfThisProgram(pid->get<qint64>());
}

void removeQuietly(const QString &path) {
    try {
        platform::removeFile(path);
    } catch (const std::exception &) {
    }
}

} // namespace

CrashMarkers::CrashMarkers(QString folder, std::function<QString()> appVersion)
    : folder_(std::move(folder)), appVersion_(std::move(appVersion)) {}

QString CrashMarkers::defaultFolder() {
    // Without a data folder the result stays empty, as appending to it would name a folder at the
    // file system's root.
    const QString dataFolder = platform::appDataFolder();
    return dataFolder.isEmpty() ? QString() : dataFolder + QStringLiteral("/crash_markers");
}

QString CrashMarkers::markerPath(const QString &scope) const {
    return folder_ + '/' + scope + kMarkerSuffix;
}

void CrashMarkers::enterScope(const QString &scope) const {
    if (folder_.isEmpty()) {
        return;
    }
    try {
        // Built before the disk is touched: if appVersion_ throws, neither the folder nor a file
        // is created.
        const nlohmann::ordered_json marker = {
            {"scope", scope.toStdString()},
            {"pid", platform::currentProcessId()},
            {"time", QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString()},
            {"version", appVersion_().toStdString()}};
        QDir().mkpath(folder_);
        // QSaveFile writes to a temporary file that commit() renames, so a crash midway leaves no
        // half-written marker under this name. The name depends on the scope alone, so entering
        // the same scope again replaces its marker.
        QSaveFile file(markerPath(scope));
        const QByteArray bytes = QByteArray::fromStdString(marker.dump());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
            file.commit();
        }
    } catch (const std::exception &) {
        // No application version yet: no marker.
    }
}

void CrashMarkers::exitScope(const QString &scope) const {
    if (!folder_.isEmpty()) {
        removeQuietly(markerPath(scope));
    }
}

void CrashMarkers::checkPreviousCrash(const std::function<void(const Leftover &)> &onLeftover) const {
    try {
        if (folder_.isEmpty() || !platform::folderExists(folder_)) {
            return;
        }
        bool anyMarker = false;
        for (const platform::FolderEntry &entry : platform::listFolder(folder_)) {
            if (entry.kind != platform::EntryKind::file || !entry.path.endsWith(kMarkerSuffix)) {
                continue;
            }
            anyMarker = true;
            const std::optional<nlohmann::json> marker = readMarker(entry.path);
            if (marker && belongsToRunningInstance(*marker)) {
                continue;
            }
            // An unreadable marker is not reported but is still removed below, so it does not turn
            // up at each start.
            if (marker) {
                // Reporting comes before removal, so a callback that throws leaves the marker for
                // the next check.
                onLeftover({textOr(*marker, "scope"), textOr(*marker, "time"), textOr(*marker, "version")});
            }
            removeQuietly(entry.path);
        }
        // A folder in which no marker was found is left alone even when empty, and a marker kept
        // for a running instance keeps its folder too.
        if (anyMarker && platform::isFolderEmpty(folder_)) {
            platform::removeEmptyFolder(folder_);
        }
    } catch (const std::exception &) {
        // The check is best effort; the start goes on.
    }
}

} // namespace quillmarsh
