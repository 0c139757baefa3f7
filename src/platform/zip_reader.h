#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

class QIODevice;
struct zip;

namespace quillmarsh::platform {

struct ZipEntry {
    enum class Kind { file, folder, link };
    QString name;
    Kind kind = Kind::file;
    // Uncompressed size as the archive declares it (not trusted for limits).
    int64_t size = 0;
    // As stored in the archive (DOS time, read as local time).
    QDateTime modified;
    uint64_t index = 0;
};

// Reads a zip archive held in memory. The directory is decoded at once; an entry's content is
// decompressed only when it is copied out, in chunks, so it never needs to fit in memory.
// Blocking: run it off the event loop.
class ZipReader {
public:
    // Throws ZipArchiveError when the bytes are not a readable zip archive.
    explicit ZipReader(QByteArray archiveBytes);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // In archive order.
    const std::vector<ZipEntry> &entries() const { return entries_; }

    // Decompresses the entry into the device and returns the bytes written. Throws
    // ZipArchiveError on a damaged entry or a failed write, and ZipByteLimitError before writing
    // past byteLimit bytes (the real content can be larger than the declared size).
    int64_t copyTo(const ZipEntry &entry, QIODevice &out, int64_t byteLimit) const;

private:
    QByteArray bytes_;
    zip *archive_ = nullptr;
    std::vector<ZipEntry> entries_;
};

} // namespace quillmarsh::platform
