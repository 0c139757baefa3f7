/*
 * Sets the shared dialog up to take one folder and forwards its answer as chosen(), after settling
 * on a folder that exists to start from.
 */
#include "presentation/platform/folder_chooser.h"

#include <QDir>
#include <QFileInfo>

namespace quillmarsh {

FolderChooser::FolderChooser(QObject *parent) : ChooserDialog(parent) {}

QString FolderChooser::startingFolder(const QString &wanted) {
    const QFileInfo folder(wanted);
    // A relative path is refused because it would depend on the process's working directory; a
    // file's path also falls back to home.
    return !wanted.isEmpty() && folder.isAbsolute() && folder.isDir() ? folder.absoluteFilePath() : QDir::homePath();
}

void FolderChooser::open(const QString &title, const QString &startFolder, QQuickItem *over) {
    QFileDialog *dialog = newDialog(title, startingFolder(startFolder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    connect(dialog, &QFileDialog::fileSelected, this, &FolderChooser::chosen);
    show(dialog, over);
}

} // namespace quillmarsh
