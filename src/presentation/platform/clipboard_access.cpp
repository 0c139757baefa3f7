/*
 * Passes text straight to and from the application's clipboard and keeps no copy, so a read sees
 * the current content.
 */
#include "presentation/platform/clipboard_access.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillmarsh {

void ClipboardAccess::setText(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

QString ClipboardAccess::text() const {
    return QGuiApplication::clipboard()->text();
}

} // namespace quillmarsh
