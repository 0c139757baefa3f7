/*
 * Opens an archive over a byte buffer the reader owns, lists its entries once in the constructor,
 * and later unpacks one entry at a time into a caller's device. The index kept in each ZipEntry
 * links the two steps: copyTo opens by it and not by name, so an entry must come from the same
 * reader. libzip failures surface as exceptions carrying its error text.
 */
#include "platform/zip_reader.h"

#include "platform/error_description.h"
#include "platform/zip_archive_error.h"
#include "platform/zip_error_text.h"

#include <QIODevice>

#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace quillmarsh::platform {

namespace {

constexpr int64_t kChunkSize = 256 * 1024;

ZipEntry::Kind entryKind(zip *archive, zip_uint64_t index, const QString &name) {
    if (name.endsWith(u'/')) {
        return ZipEntry::Kind::folder;
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits hold a Unix mode only when the entry was made on Unix, hence the system
    // test before S_ISLNK. Attributes 0xA1FF0000 give mode 0xA1FF (octal 120777), a link.
    // Unreadable attributes leave the entry a plain file.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16)) {
        return ZipEntry::Kind::link;
    }
    return ZipEntry::Kind::file;
}

} // namespace

ZipReader::ZipReader(QByteArray archiveBytes) : bytes_(std::move(archiveBytes)) {
    zip_error_t error;
    zip_error_init(&error);
    // libzip reads this buffer in place, and the 0 keeps it from freeing it, so bytes_ must stay
    // unchanged while archive_ is open.
    zip_source_t *source = zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()),
                                                    0, &error);
    if (source != nullptr) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (archive_ == nullptr) {
            // An opened archive owns its source; after a failed open it is still ours to free.
            zip_source_free(source);
        }
    }
    if (archive_ == nullptr) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(QStringLiteral("Not a readable zip archive: %1").arg(text));
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    entries_.reserve(static_cast<size_t>(count));
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        zip_stat_t stat;
        if (zip_stat_index(archive_, index, 0, &stat) != 0) {
            throw ZipArchiveError(QStringLiteral("Damaged zip entry %1: %2")
                                      .arg(index)
                                      .arg(zipErrorText(zip_get_error(archive_))));
        }
        ZipEntry entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.kind = entryKind(archive_, index, entry.name);
        entry.size = static_cast<int64_t>(stat.size);
        entry.modified = QDateTime::fromSecsSinceEpoch(stat.mtime);
        entry.index = index;
        entries_.push_back(std::move(entry));
    }
}

ZipReader::~ZipReader() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

int64_t ZipReader::copyTo(const ZipEntry &entry, QIODevice &out, int64_t byteLimit) const {
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(zip_fopen_index(archive_, entry.index, 0),
                                                                 zip_fclose);
    if (!file) {
        throw ZipArchiveError(
            QStringLiteral("Cannot open entry %1: %2").arg(entry.name, zipErrorText(zip_get_error(archive_))));
    }
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    int64_t written = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), chunk.data(), static_cast<zip_uint64_t>(chunk.size()));
        if (read < 0) {
            throw ZipArchiveError(QStringLiteral("Damaged zip entry %1: %2")
                                      .arg(entry.name, zipErrorText(zip_file_get_error(file.get()))));
        }
        if (read == 0) {
            return written;
        }
        // Tested before the write, so the device never gets more than byteLimit bytes, but it
        // keeps the chunks already written. With a limit of 300 KiB and full 256 KiB chunks, the
        // first is written and the second, which would make 512 KiB, throws. Reaching the limit
        // exactly is allowed.
        if (written + read > byteLimit) {
            throw ZipByteLimitError(QStringLiteral("Entry %1 holds more data than allowed").arg(entry.name));
        }
        writeWhole(out, chunk.constData(), read, QStringLiteral("Cannot write entry ") + entry.name);
        written += read;
    }
}

} // namespace quillmarsh::platform
