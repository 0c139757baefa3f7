/*
 * Checks an address and hands it to the desktop only if it passes; open() repeats the check
 * itself, so callers need not call canOpen() first.
 */
#include "presentation/platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace quillmarsh {

bool UrlOpener::canOpen(const QString &address) {
    // Strict mode rejects malformed addresses instead of repairing them.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool UrlOpener::open(const QString &address) {
    if (!canOpen(address)) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace quillmarsh
