#pragma once

#include <QString>

struct zip;

namespace quillmarsh::platform {

// Writes a zip archive: deflate, UTF-8 entry names (with their flag bit), each entry with its
// file's modification time. File content is read from disk while the archive is finished, so a
// large file is never held in memory. Blocking: run it off the event loop.
class ZipWriter {
public:
    // Starts a new archive at the path; throws ZipArchiveError when something exists there.
    explicit ZipWriter(const QString &archivePath);
    // An archive that was not closed is discarded and leaves no file behind.
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds one regular file under the given entry name.
    void addFile(const QString &filePath, const QString &entryName);

    // Adds everything below the folder, named "<folder name>/<relative path>", folders ending in
    // "/", in name order at every level. Links and special files are left out: a link loop would
    // never end, and a link would pull data from outside the folder into the archive.
    void addFolder(const QString &folderPath);

    // Writes the archive; throws ZipArchiveError (and leaves no file) when that fails.
    void close();

private:
    void addFolderContent(const QString &folderPath, const QString &entryPrefix);
    void addDirectoryEntry(const QString &folderPath, const QString &entryName);
    void writeEmptyArchive();
    void setModificationTime(long long index, const QString &path);
    [[noreturn]] void fail(const QString &what) const;

    zip *archive_ = nullptr;
    QString path_;
};

} // namespace quillmarsh::platform
