/*
 * Collects files and folders as entries of a libzip archive and lets close() do the actual
 * writing. The add calls only register sources, so the files must still exist and be readable when
 * close() runs. Until then archive_ is the open handle that every step shares; a successful
 * close() sets it to null, after which nothing more may be added. An archive that ends up without
 * entries takes a separate path that writes the file directly.
 */
#include "platform/zip_writer.h"

#include "platform/zip_archive_error.h"
#include "platform/zip_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace quillmarsh::platform {

namespace {

// Level 6 is what common zip programs use; libzip's own default (9) costs much time for little.
constexpr zip_uint32_t kDeflateLevel = 6;

QByteArray localName(const QString &path) { return QFile::encodeName(path); }

} // namespace

ZipWriter::ZipWriter(const QString &archivePath) : path_(archivePath) {
    int errorCode = 0;
    archive_ = zip_open(localName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &errorCode);
    if (archive_ == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(QStringLiteral("Cannot create archive %1: %2").arg(archivePath, text));
    }
}

ZipWriter::~ZipWriter() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

// Reads the error held by archive_, so call it right after the failed libzip call and while the
// handle is still open.
void ZipWriter::fail(const QString &what) const {
    throw ZipArchiveError(QStringLiteral("%1: %2").arg(what, zipErrorText(zip_get_error(archive_))));
}

void ZipWriter::setModificationTime(long long index, const QString &path) {
    const QDateTime modified = QFileInfo(path).lastModified();
    if (zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index),
                           static_cast<time_t>(modified.toSecsSinceEpoch()), 0) != 0) {
        fail(QStringLiteral("Cannot set time of %1").arg(path));
    }
}

void ZipWriter::addFile(const QString &filePath, const QString &entryName) {
    // Start 0 and length -1 take the whole file.
    zip_source_t *source = zip_source_file(archive_, localName(filePath).constData(), 0, -1);
    if (source == nullptr) {
        fail(QStringLiteral("Cannot read %1").arg(filePath));
    }
    // On success the archive owns the source, so it is freed by hand only when this call fails.
    // Without an overwrite flag, a name already in the archive counts as a failure.
    const zip_int64_t index = zip_file_add(archive_, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail(QStringLiteral("Cannot add %1").arg(filePath));
    }
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) !=
        0) {
        fail(QStringLiteral("Cannot compress %1").arg(filePath));
    }
    setModificationTime(index, filePath);
}

void ZipWriter::addDirectoryEntry(const QString &folderPath, const QString &entryName) {
    // libzip appends the "/" to a folder's name itself, so callers pass the name without one.
    const zip_int64_t index = zip_dir_add(archive_, entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        fail(QStringLiteral("Cannot add folder %1").arg(folderPath));
    }
    setModificationTime(index, folderPath);
}

void ZipWriter::addFolder(const QString &folderPath) {
    // For "/home/u/Photos" the prefix is "Photos/", giving entries such as "Photos/2024/a.jpg".
    // The path must not end in "/", or fileName() is empty. The top folder gets no entry of its
    // own, so an empty one leaves the archive without entries.
    addFolderContent(folderPath, QFileInfo(folderPath).fileName() + u'/');
}

void ZipWriter::addFolderContent(const QString &folderPath, const QString &entryPrefix) {
    const QFileInfoList children =
        QDir(folderPath).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    for (const QFileInfo &child : children) {
        const QString entryName = entryPrefix + child.fileName();
        // Must come before isDir() and isFile(), which follow a link and would report its target.
        if (child.isSymLink()) {
            continue;
        }
        if (child.isDir()) {
            addDirectoryEntry(child.filePath(), entryName);
            addFolderContent(child.filePath(), entryName + u'/');
        } else if (child.isFile()) {
            addFile(child.filePath(), entryName);
        }
    }
}

void ZipWriter::close() {
    if (zip_get_num_entries(archive_, 0) == 0) {
        writeEmptyArchive();
        return;
    }
    // On failure archive_ stays set: fail() needs it for the error text, and the destructor then
    // discards it.
    if (zip_close(archive_) != 0) {
        fail(QStringLiteral("Cannot write archive %1").arg(path_));
    }
    archive_ = nullptr;
}

// libzip writes no file for an archive without entries; an empty folder still gets a valid
// archive: the end-of-directory record alone.
void ZipWriter::writeEmptyArchive() {
    zip_discard(archive_);
    archive_ = nullptr;
    QByteArray endRecord(22, '\0');
    endRecord.replace(0, 4, "PK\x05\x06");
    QFile file(path_);
    // NewOnly keeps the constructor's promise here too: a file that has appeared at the path since
    // then is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(endRecord) != endRecord.size()) {
        throw ZipArchiveError(QStringLiteral("Cannot write archive %1: %2").arg(path_, file.errorString()));
    }
}

} // namespace quillmarsh::platform
