#pragma once

#include "presentation/platform/chooser_dialog.h"

#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The picker of existing files, as the QML type FilesChooser: the chooser dialog taking several
// files at once, of the given name filters, opening at the home folder.
class FilesChooser : public ChooserDialog {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FilesChooser(QObject *parent = nullptr);

    // Shows the chooser over the window of the item (none: over no window); one at a time. Each
    // filter is a name and its patterns, as "Images (*.png *.jpg)".
    Q_INVOKABLE void open(const QString &title, const QStringList &nameFilters, QQuickItem *over = nullptr);

Q_SIGNALS:
    // The chosen files, full paths in the order the dialog gives them.
    void chosen(const QStringList &files);
};

} // namespace quillmarsh
