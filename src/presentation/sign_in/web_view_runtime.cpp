#include "presentation/sign_in/web_view_runtime.h"

#include "core/state_error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>

#ifdef QUILLMARSH_HAS_WEBENGINE
#include <QQuickWebEngineProfile>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

namespace quillmarsh {

namespace {

bool started = false;

} // namespace

void WebViewRuntime::initializeBeforeApplication() {
#ifdef QUILLMARSH_HAS_WEBENGINE
    QtWebEngineQuick::initialize();
    started = true;
#endif
}

bool WebViewRuntime::available() {
    return started;
}

QString WebViewRuntime::version() {
#ifdef QUILLMARSH_HAS_WEBENGINE
    return QStringLiteral("Qt WebEngine %1 (Chromium %2)")
        .arg(QString::fromLatin1(qWebEngineVersion()), QString::fromLatin1(qWebEngineChromiumVersion()));
#else
    return QString();
#endif
}

QString WebViewRuntime::storageFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/webview");
}

QObject *WebViewRuntime::profile() {
#ifdef QUILLMARSH_HAS_WEBENGINE
    if (started) {
        static QPointer<QQuickWebEngineProfile> shared;
        if (!shared) {
            const QString folder = storageFolder();
            shared = new QQuickWebEngineProfile(QCoreApplication::instance());
            shared->setStorageName(QStringLiteral("webview"));
            shared->setPersistentStoragePath(folder);
            shared->setCachePath(folder + QStringLiteral("/cache"));
        }
        return shared;
    }
#endif
    throw StateError(QStringLiteral("网页视图组件未启动"));
}

} // namespace quillmarsh
