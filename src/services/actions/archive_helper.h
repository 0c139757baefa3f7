#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// What a listing of an archive says about its content.
struct ArchiveInfo {
    int64_t fileCount = 0;
    int64_t totalSize = 0;
};

struct ZipBombVerdict {
    bool safe = false;
    double ratio = 0.0;
    int64_t uncompressedSize = 0;
};

// Finds and runs the 7-Zip console program: lists archives, judges them for zip bombs and
// extracts them. The program is run directly (no shell), with "--" before the archive path and an
// empty password so an encrypted archive fails at once instead of waiting for input.
class ArchiveHelper {
public:
    static constexpr int64_t kMaxUncompressedBytes = 10737418240LL; // 10 GiB
    static constexpr double kMaxCompressionRatio = 1000.0;

    static ArchiveHelper &instance();

    // The extensions (lower case, no dot) handed to 7-Zip.
    static bool handlesExtension(const QString &extension);
    // The most an archive of this length may unpack to: its length times the ratio limit, at
    // most 10 GiB.
    static int64_t byteLimitFor(int64_t archiveLength);
    // "Zip bomb detected: compression ratio 1000.1:1 (compressed: 1.0 KB, uncompressed: 1.0 MB)"
    static QString zipBombMessage(double ratio, int64_t compressed, int64_t uncompressed);
    // "Uncompressed size exceeds limit: 10.5 GB > 10GB"
    static QString sizeLimitMessage(int64_t uncompressed);

    // The refusal for an archive of this length that unpacked to more than byteLimitFor() allows.
    static QString limitExceededMessage(int64_t bytes, int64_t archiveLength);

    // Unpacks the archive into the folder (created with its parents) and answers the folder, or
    // nothing for an extension 7-Zip is not used for. Links and other entries that could reach
    // outside the folder are removed afterwards; unpacking stops once more bytes are written than
    // byteLimitFor() allows. Throws ActionError; on failure the folder is removed.
    QCoro::Task<std::optional<QString>> extract(QString archivePath, QString folder);

    // Safe when the listing shows at most 10 GiB and a ratio of at most 1000:1. Without a
    // listing: not safe, ratio infinity. Throws ActionError with the password message when the
    // archive cannot even be listed without a password.
    QCoro::Task<ZipBombVerdict> detectZipBomb(QString archivePath);

    // File count and total size, from the listing, or from a test run when the listing has no
    // size (bzip2 streams do not record one). Nothing when 7-Zip is missing or fails.
    QCoro::Task<std::optional<ArchiveInfo>> getArchiveInfo(QString archivePath);

private:
    struct Listing;
    struct ProcessOutcome;

    ArchiveHelper() = default;

    QCoro::Task<Listing> listArchive(QString archivePath);
    QCoro::Task<QString> _extractWith7Zip(QString archivePath, QString folder);
    QCoro::Task<ProcessOutcome> run7Zip(QString program, QStringList arguments, QString watchedFolder,
                                        int64_t byteLimit);
    std::optional<QString> _find7ZipPath() const;
    static QString _getApplicationDir();
    static std::optional<ArchiveInfo> _parseArchiveListOutput(const QString &listing);
    static std::optional<ArchiveInfo> parseTestOutput(const QString &output);
};

} // namespace quillmarsh
