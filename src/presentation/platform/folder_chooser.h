#pragma once

#include "presentation/platform/chooser_dialog.h"

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The folder picker, as the QML type FolderChooser: the chooser dialog in folder mode. Qt's own
// dialog takes a typed folder. It opens at the given folder when that exists, else at the home
// folder.
class FolderChooser : public ChooserDialog {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FolderChooser(QObject *parent = nullptr);

    // Shows the chooser over the window of the item (none: over no window); one at a time.
    Q_INVOKABLE void open(const QString &title, const QString &startFolder, QQuickItem *over = nullptr);

    // The folder the chooser opens at for a wanted one.
    static QString startingFolder(const QString &wanted);

Q_SIGNALS:
    void chosen(const QString &folder);
};

} // namespace quillmarsh
