/*
 * Judges a zip by the sizes it declares and then writes its entries under a staging folder. The
 * declared sizes are the archive's own claim, so readCheckedZip() can refuse early on them, while
 * unpackZip() counts the bytes it really writes against a budget. The reader returned by the first
 * holds the archive in memory and is what the second takes. A throw in the middle leaves the
 * entries written so far in staging for the caller to deal with.
 */
#include "services/actions/zip_in_memory.h"

#include "platform/error_description.h"
#include "platform/path_rules.h"
#include "platform/zip_archive_error.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_utils.h"
#include "services/actions/archive_helper.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "ActionExecutor";

// Names like "C:x" come from other systems; on this one they would only make odd file names.
bool isSafeEntryName(const QString &name, const QString &folder) {
    static const QRegularExpression drivePrefix(QStringLiteral("^[a-zA-Z]:"));
    return !drivePrefix.match(name).hasMatch() && action_utils::isPathSafeForExtraction(name, folder);
}

} // namespace

std::shared_ptr<platform::ZipReader> readCheckedZip(const QString &archive, int64_t length) {
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ActionError(QStringLiteral("Cannot read archive: ") + archive);
    }
    auto zip = std::make_shared<platform::ZipReader>(file.readAll());
    int64_t declared = 0;
    int64_t files = 0;
    // Links are counted here although unpackZip() leaves them out later; folders carry no content
    // and are passed over.
    for (const platform::ZipEntry &entry : zip->entries()) {
        if (entry.kind != platform::ZipEntry::Kind::folder) {
            declared += entry.size;
            ++files;
        }
    }
    // A length of 0 would divide by zero, so it gives ratio 0 and skips the ratio check. With
    // length 1000 and 250000 declared bytes the ratio is 250.
    const double ratio = length > 0 ? static_cast<double>(declared) / static_cast<double>(length) : 0.0;
    if (length > 0 && ratio > ArchiveHelper::kMaxCompressionRatio) {
        throw ActionError(ArchiveHelper::zipBombMessage(ratio, length, declared));
    }
    // Checked apart from the ratio: a large archive can stay under the ratio and still unpack to
    // too much.
    if (declared > ArchiveHelper::kMaxUncompressedBytes) {
        throw ActionError(ArchiveHelper::sizeLimitMessage(declared));
    }
    actionDebug(kTag, QStringLiteral("Unzip safety check passed: fileCount=%1, uncompressedSize=%2")
                          .arg(files)
                          .arg(action_utils::formatFileSize(declared)));
    return zip;
}

int unpackZip(const platform::ZipReader &reader, const QString &staging, int64_t length) {
    int unsafe = 0;
    // One budget for the whole archive, not per entry: with 100 bytes allowed, entries of 60 and
    // 30 leave 10 for the third.
    int64_t budget = ArchiveHelper::byteLimitFor(length);
    for (const platform::ZipEntry &entry : reader.entries()) {
        if (entry.kind == platform::ZipEntry::Kind::link || !isSafeEntryName(entry.name, staging)) {
            actionWarning(kTag, QStringLiteral("Unsafe file path detected, skipped: ") + entry.name);
            ++unsafe;
            continue;
        }
        const QString target = path_rules::join(staging, entry.name);
        if (entry.kind == platform::ZipEntry::Kind::folder) {
            QDir().mkpath(target);
            continue;
        }
        // A zip need not list a folder before its files, or at all, so the parent is made for each
        // file.
        QDir().mkpath(path_rules::parent(target));
        QFile out(target);
        // Truncate lets the later of two entries with the same name win; both use up budget.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw ActionError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
        }
        try {
            budget -= reader.copyTo(entry, out, budget);
        } catch (const platform::ZipByteLimitError &) {
            // The copy stopped at the limit, so the full size is unknown; limit plus one stands
            // for "more than allowed".
            throw ActionError(
                ArchiveHelper::limitExceededMessage(ArchiveHelper::byteLimitFor(length) + 1, length));
        }
        // What the file still held back must reach the disk too, or the entry is cut short unseen.
        platform::flushWhole(out, QStringLiteral("Cannot write ") + target);
        // Set after the flush, since a later write would move the time again, and while the file
        // is open, as setFileTime() requires. A failure costs the timestamp, not the extraction.
        if (!out.setFileTime(entry.modified, QFileDevice::FileModificationTime)) {
            actionDebug(kTag, QStringLiteral("Unable to set file timestamp: ") + entry.name);
        }
    }
    return unsafe;
}

} // namespace quillmarsh
