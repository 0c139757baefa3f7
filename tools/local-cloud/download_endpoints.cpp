/*
 * Serves the in-memory files of a DownloadShelf by name, answering 404 for names it does not hold.
 */
#include "download_endpoints.h"

namespace quillmarsh::localcloud {

std::optional<QByteArray> DownloadShelf::find(const QString &name) const {
    const auto found = files_.constFind(name);
    return found == files_.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
}

void addDownloadEndpoints(CloudRouter &router, const DownloadShelf &shelf) {
    // The shelf is captured by reference: it must outlive the router, and files put on it later
    // are served without adding a route.
    router.add("GET", QStringLiteral("/downloads/*"), [&shelf](const ReceivedRequest &, const QStringList &args) {
        const std::optional<QByteArray> file = shelf.find(args[0]);
        return file ? CloudReply{200, QByteArrayLiteral("application/octet-stream"), *file, {}}
                    : CloudReply::error(404, QStringLiteral("not_found"), QStringLiteral("No such download"));
    });
}

} // namespace quillmarsh::localcloud
