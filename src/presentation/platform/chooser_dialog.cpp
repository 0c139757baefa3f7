#include "presentation/platform/chooser_dialog.h"

#include "presentation/theme/current_theme.h"

#include <QListView>
#include <QQuickWindow>
#include <QScrollBar>

namespace quillmarsh {

namespace {

// A widget window paints no translucency: a theme colour with alpha is laid over its ground.
QColor laidOver(const QColor &colour, const QColor &ground) {
    const double alpha = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * alpha + ground.redF() * (1 - alpha),
                            colour.greenF() * alpha + ground.greenF() * (1 - alpha),
                            colour.blueF() * alpha + ground.blueF() * (1 - alpha));
}

// Qt's own dialog starts its side bar at a fixed share of the width, which cuts the names of its
// places (the home folder's among them): the side bar is kept as wide as its widest name.
void widenSideBar(QFileDialog &dialog) {
    auto *sideBar = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    if (sideBar == nullptr) {
        return; // the desktop's own chooser
    }
    // Room for a scroll bar too, should the places outgrow the height.
    sideBar->setMinimumWidth(sideBar->sizeHintForColumn(0) + 2 * sideBar->frameWidth() +
                             sideBar->verticalScrollBar()->sizeHint().width());
}

} // namespace

ChooserDialog::ChooserDialog(QObject *parent) : QObject(parent) {}

ChooserDialog::~ChooserDialog() { close(); }

QPalette ChooserDialog::themedPalette(const ThemeData &theme) {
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
    // The chosen row: the accent as a fill, with the text that reads on it.
    palette.setColor(QPalette::Highlight, theme.accentText);
    palette.setColor(QPalette::HighlightedText, theme.textOnFill);
    palette.setColor(QPalette::ToolTipBase, field);
    palette.setColor(QPalette::ToolTipText, laidOver(theme.textPrimary, field));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, laidOver(theme.textDisabled, window));
    }
    return palette;
}

QFileDialog *ChooserDialog::newDialog(const QString &title, const QString &folder) {
    close();
    auto *dialog = new QFileDialog(nullptr, title, folder);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Qt's own dialog is a widget window outside the QML scene: it paints in the window's theme.
    dialog->setPalette(themedPalette(CurrentTheme::instance().data()));
    connect(dialog, &QDialog::rejected, this, &ChooserDialog::dismissed);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    return dialog;
}

void ChooserDialog::show(QFileDialog *dialog, QQuickItem *over) {
    if (over != nullptr && over->window() != nullptr) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(over->window());
    }
    dialog_ = dialog;
    dialog->open();
    widenSideBar(*dialog);
}

void ChooserDialog::close() {
    if (dialog_.isNull()) {
        return;
    }
    dialog_->disconnect(this);
    dialog_->reject();
    dialog_.clear();
}

} // namespace quillmarsh
