/*
 * Converts statx results into FileFacts, for regular files only; other kinds and failed calls give
 * nullopt. readFileFacts asks by path and follows links, while factsOfStatx also serves callers
 * that got their result in another way.
 */
#include "platform/file_facts.h"

#include "platform/linux/statx_facts.h"

#include <QFile>

#include <sys/sysmacros.h>

namespace quillmarsh::platform {

namespace {
DateTime toDateTime(const struct statx_timestamp &stamp) {
    // Whole microseconds, the rest cut off: 5 s and 1999 ns become 5000001.
    return DateTime::fromUtcMicros(stamp.tv_sec * 1000000 + stamp.tv_nsec / 1000);
}
} // namespace

std::optional<FileFacts> factsOfStatx(const struct statx &info) {
    if (!S_ISREG(info.stx_mode)) {
        return std::nullopt;
    }
    FileFacts facts;
    facts.size = static_cast<int64_t>(info.stx_size);
    facts.modified = toDateTime(info.stx_mtime);
    // Kept to the nanosecond, so that two changes within one microsecond can still be told apart.
    facts.modifiedNs = info.stx_mtime.tv_sec * 1000000000 + info.stx_mtime.tv_nsec;
    facts.changed = toDateTime(info.stx_ctime);
    facts.device = ::makedev(info.stx_dev_major, info.stx_dev_minor);
    facts.inode = info.stx_ino;
    // Not every file system records a creation time; the returned mask says whether the field was
    // filled.
    if ((info.stx_mask & STATX_BTIME) != 0) {
        facts.created = toDateTime(info.stx_btime);
    }
    return facts;
}

std::optional<FileFacts> readFileFacts(const QString &path) {
    struct statx info {};
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() ||
        ::statx(AT_FDCWD, native.constData(), AT_STATX_SYNC_AS_STAT, kFileFactsMask, &info) != 0) {
        return std::nullopt;
    }
    return factsOfStatx(info);
}

} // namespace quillmarsh::platform
