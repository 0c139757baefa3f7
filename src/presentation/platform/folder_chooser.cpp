#include "presentation/platform/folder_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>

namespace quillmarsh {

FolderChooser::FolderChooser(QObject *parent) : QObject(parent) {}

FolderChooser::~FolderChooser() { close(); }

QString FolderChooser::startingFolder(const QString &wanted) {
    const QFileInfo folder(wanted);
    return !wanted.isEmpty() && folder.isAbsolute() && folder.isDir() ? folder.absoluteFilePath() : QDir::homePath();
}

void FolderChooser::open(const QString &title, const QString &startFolder, QQuickItem *over) {
    close();
    auto *dialog = new QFileDialog(nullptr, title, startingFolder(startFolder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QFileDialog::fileSelected, this, &FolderChooser::chosen);
    connect(dialog, &QDialog::rejected, this, &FolderChooser::dismissed);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    if (over != nullptr && over->window() != nullptr) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(over->window());
    }
    dialog_ = dialog;
    dialog->open();
}

void FolderChooser::close() {
    if (dialog_.isNull()) {
        return;
    }
    dialog_->disconnect(this);
    dialog_->reject();
    dialog_.clear();
}

} // namespace quillmarsh
