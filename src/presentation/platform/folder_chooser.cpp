#include "presentation/platform/folder_chooser.h"

#include "presentation/theme/current_theme.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>

namespace quillmarsh {

FolderChooser::FolderChooser(QObject *parent) : QObject(parent) {}

FolderChooser::~FolderChooser() { close(); }

QString FolderChooser::startingFolder(const QString &wanted) {
    const QFileInfo folder(wanted);
    return !wanted.isEmpty() && folder.isAbsolute() && folder.isDir() ? folder.absoluteFilePath() : QDir::homePath();
}

namespace {

// A widget window paints no translucency: a theme colour with alpha is laid over its ground.
QColor laidOver(const QColor &colour, const QColor &ground) {
    const double alpha = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * alpha + ground.redF() * (1 - alpha),
                            colour.greenF() * alpha + ground.greenF() * (1 - alpha),
                            colour.blueF() * alpha + ground.blueF() * (1 - alpha));
}

} // namespace

QPalette FolderChooser::themedPalette() {
    const ThemeData &theme = CurrentTheme::instance().data();
    const QColor window = theme.base;
    const QColor field = theme.paneOverlayBackground;
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, laidOver(theme.textPrimary, window));
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::AlternateBase, laidOver(theme.subtleFill, field));
    palette.setColor(QPalette::Text, laidOver(theme.textPrimary, field));
    palette.setColor(QPalette::PlaceholderText, laidOver(theme.textSecondary, field));
    palette.setColor(QPalette::Button, theme.titleBarBackground);
    palette.setColor(QPalette::ButtonText, laidOver(theme.textPrimary, theme.titleBarBackground));
    palette.setColor(QPalette::Highlight, theme.accent.normal);
    palette.setColor(QPalette::HighlightedText, theme.textOnFill);
    palette.setColor(QPalette::ToolTipBase, field);
    palette.setColor(QPalette::ToolTipText, laidOver(theme.textPrimary, field));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, laidOver(theme.textDisabled, window));
    }
    return palette;
}

void FolderChooser::open(const QString &title, const QString &startFolder, QQuickItem *over) {
    close();
    auto *dialog = new QFileDialog(nullptr, title, startingFolder(startFolder));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Qt's own dialog is a widget window outside the QML scene: it paints in the window's theme.
    dialog->setPalette(themedPalette());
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
