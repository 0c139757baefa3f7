#pragma once

#include "cloud_router.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace quillmarsh::localcloud {

// Files the service hands out (the installers of releases), kept in memory by name.
class DownloadShelf {
public:
    void put(const QString &name, const QByteArray &data) { files_.insert(name, data); }
    std::optional<QByteArray> find(const QString &name) const;

private:
    QHash<QString, QByteArray> files_;
};

// "GET /downloads/<name>": the file as application/octet-stream, 404 for an unknown name.
void addDownloadEndpoints(CloudRouter &router, const DownloadShelf &shelf);

} // namespace quillmarsh::localcloud
