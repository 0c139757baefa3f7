#pragma once

#include "cloud_database.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh::localcloud {

// A stored upload as it is served back.
struct StoredUpload {
    QByteArray contentType;
    QByteArray data;
};

// Images uploaded for reports: files under "<data folder>/uploads", one row per file.
class UploadStore {
public:
    UploadStore(CloudDatabase &database, const QString &dataFolder);

    // The image type of the bytes (PNG, JPEG, GIF, WebP, BMP) by their signature, or nothing.
    static std::optional<QByteArray> imageType(const QByteArray &data);

    // Stores the image and answers the name it is served under.
    QString add(int64_t accountId, const QByteArray &contentType, const QByteArray &data);
    std::optional<StoredUpload> find(const QString &name);
    // Removes the account's files; their rows go with the account.
    void removeAccountFiles(int64_t accountId);

private:
    SqliteConnection &db_;
    QString folder_;
};

} // namespace quillmarsh::localcloud
