#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quillmarsh::platform {

// One name inside a folder: the folder's open descriptor (AT_FDCWD for the working folder, with
// no folder path) and the name relative to it; error texts show the folder path joined to it.
struct NameAt {
    int folder;
    const QString *folderPath;
    const QString &text;
    QByteArray name = QFile::encodeName(text);

    QString shown() const;
};

// NoReplaceRename relative to open folders: the same guarantee, the same fallback where the
// file system rejects the no-replace flag, the same errors.
void noReplaceRenameAt(const NameAt &from, const NameAt &to);
void renameWithoutFlagAt(const NameAt &from, const NameAt &to);

} // namespace quillmarsh::platform
