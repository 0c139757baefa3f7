#pragma once

#include "presentation/theme/theme_data.h"

#include <QFileDialog>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace quillmarsh {

// What the folder and file pickers share: Qt's file dialog, which shows the desktop's own chooser
// where the platform theme offers one (the portal theme), else Qt's own widget dialog, painted in
// the window's current theme and reading its buttons from Qt's translations in the window's
// language. One dialog at a time, application modal over the window of an item.
class ChooserDialog : public QObject {
    Q_OBJECT
public:
    ~ChooserDialog() override;

    // Closes a shown dialog without an answer.
    Q_INVOKABLE void close();

    // The colours of Qt's own dialog in a theme, light or dark.
    static QPalette themedPalette(const ThemeData &theme);
    // The shown dialog, for tests; none while closed.
    QFileDialog *dialog() const { return dialog_; }

Q_SIGNALS:
    void dismissed();

protected:
    explicit ChooserDialog(QObject *parent = nullptr);

    // A new dialog at the folder, in the window's theme, after closing a shown one; the caller
    // sets its mode and connects its answer, then shows it.
    QFileDialog *newDialog(const QString &title, const QString &folder);
    // Shows the dialog over the window of the item (none: over no window).
    void show(QFileDialog *dialog, QQuickItem *over);

private:
    QPointer<QFileDialog> dialog_;
};

} // namespace quillmarsh
