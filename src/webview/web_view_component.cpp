// The embedded web view component (Qt WebEngine) behind a plain C entry table. It is a module of
// its own, loaded by the window process only: the browser engine's libraries take hundreds of
// milliseconds to load, which a command-line call must not pay.
#include <QObject>
#include <QQuickWebEngineProfile>
#include <QString>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

extern "C" {

Q_DECL_EXPORT void quillmarsh_webview_initialize() {
    QtWebEngineQuick::initialize();
}

Q_DECL_EXPORT void quillmarsh_webview_version(QString *version) {
    *version = QStringLiteral("Qt WebEngine %1 (Chromium %2)")
                   .arg(QString::fromLatin1(qWebEngineVersion()), QString::fromLatin1(qWebEngineChromiumVersion()));
}

Q_DECL_EXPORT QObject *quillmarsh_webview_make_profile(const QString *folder, QObject *parent) {
    auto *profile = new QQuickWebEngineProfile(parent);
    profile->setStorageName(QStringLiteral("webview"));
    profile->setPersistentStoragePath(*folder);
    profile->setCachePath(*folder + QStringLiteral("/cache"));
    return profile;
}

} // extern "C"
