#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The folder picker, as the QML type FolderChooser. It is Qt's file dialog in folder mode: where
// the platform theme offers the desktop's own chooser (the portal theme) that one shows, else Qt's
// own dialog, which takes a typed folder and reads its buttons from Qt's translations. It opens at
// the given folder when that exists, else at the home folder.
class FolderChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FolderChooser(QObject *parent = nullptr);
    ~FolderChooser() override;

    // Shows the chooser over the window of the item (none: over no window); one at a time.
    Q_INVOKABLE void open(const QString &title, const QString &startFolder, QQuickItem *over = nullptr);
    // Closes a shown chooser without an answer.
    Q_INVOKABLE void close();

    // The folder the chooser opens at for a wanted one.
    static QString startingFolder(const QString &wanted);
    // The colours of Qt's own dialog in the window's current theme, light or dark.
    static QPalette themedPalette();
    // The shown chooser, for tests; none while closed.
    QFileDialog *dialog() const { return dialog_; }

Q_SIGNALS:
    void chosen(const QString &folder);
    void dismissed();

private:
    QPointer<QFileDialog> dialog_;
};

} // namespace quillmarsh
