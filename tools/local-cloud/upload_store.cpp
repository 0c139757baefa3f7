/*
 * Keeps image bytes as files and their owner and content type as database rows, linked by a
 * generated name. The type is found from the leading bytes, not from what a client declares. A
 * lookup needs both the row and the file.
 */
#include "upload_store.h"

#include <QDir>
#include <QFile>

namespace quillmarsh::localcloud {

namespace {

struct Signature {
    QByteArray prefix;
    QByteArray type;
};

// No prefix here is the beginning of another, so the order of the entries does not affect the
// result.
const Signature kSignatures[] = {
    {QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png"},
    {QByteArray("\xff\xd8\xff", 3), "image/jpeg"},
    {QByteArray("GIF87a"), "image/gif"},
    {QByteArray("GIF89a"), "image/gif"},
    {QByteArray("BM"), "image/bmp"},
};

bool isWebp(const QByteArray &data) {
    // Bytes 4 to 7 hold the RIFF size and differ per file, so they are skipped. Data that is too
    // short gives a shorter middle part and does not match.
    return data.startsWith("RIFF") && data.mid(8, 4) == "WEBP";
}

} // namespace

UploadStore::UploadStore(CloudDatabase &database, const QString &dataFolder)
    : db_(database.connection()), folder_(dataFolder + QStringLiteral("/uploads")) {
    QDir().mkpath(folder_);
}

std::optional<QByteArray> UploadStore::imageType(const QByteArray &data) {
    if (isWebp(data)) {
        return QByteArrayLiteral("image/webp");
    }
    for (const Signature &signature : kSignatures) {
        if (data.startsWith(signature.prefix)) {
            return signature.type;
        }
    }
    return std::nullopt;
}

QString UploadStore::add(int64_t accountId, const QByteArray &contentType, const QByteArray &data) {
    // The name is ours: nothing of the client's file name reaches the folder.
    const QString name = newSecret();
    QFile file(folder_ + '/' + name);
    // NewOnly makes opening fail if the name exists, so an earlier upload is never overwritten. A
    // short write throws as well, and the row is added only after both succeed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size()) {
        throw std::runtime_error("cannot store an upload");
    }
    SqliteStatement insert =
        db_.prepare("INSERT INTO uploads(name, account_id, content_type) VALUES(?1, ?2, ?3)");
    insert.bind(1, name);
    insert.bind(2, accountId);
    insert.bind(3, QString::fromLatin1(contentType));
    insert.run();
    return name;
}

std::optional<StoredUpload> UploadStore::find(const QString &name) {
    SqliteStatement find = db_.prepare("SELECT content_type FROM uploads WHERE name = ?1");
    find.bind(1, name);
    // The table is asked first, so a name without a row never becomes a file path. A row whose
    // file cannot be opened also counts as not found.
    if (!find.step()) {
        return std::nullopt;
    }
    QFile file(folder_ + '/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return StoredUpload{find.columnText(0).toLatin1(), file.readAll()};
}

// The names come from the rows, so this must run before the account's rows are deleted. A file
// that cannot be removed does not stop the loop.
void UploadStore::removeAccountFiles(int64_t accountId) {
    SqliteStatement list = db_.prepare("SELECT name FROM uploads WHERE account_id = ?1");
    list.bind(1, accountId);
    while (list.step()) {
        QFile::remove(folder_ + '/' + list.columnText(0));
    }
}

} // namespace quillmarsh::localcloud
