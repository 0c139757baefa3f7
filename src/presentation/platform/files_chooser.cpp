/*
 * Sets the shared dialog up to take several existing files and forwards its answer, a list of
 * paths, as chosen().
 */
#include "presentation/platform/files_chooser.h"

#include <QDir>

namespace quillmarsh {

FilesChooser::FilesChooser(QObject *parent) : ChooserDialog(parent) {}

void FilesChooser::open(const QString &title, const QStringList &nameFilters, QQuickItem *over) {
    // Any shown dialog is closed here, so mode, filters and connection go onto a fresh one.
    QFileDialog *dialog = newDialog(title, QDir::homePath());
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(nameFilters);
    connect(dialog, &QFileDialog::filesSelected, this, &FilesChooser::chosen);
    show(dialog, over);
}

} // namespace quillmarsh
