#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The embedded web view component (Qt WebEngine), as the QML singleton WebViewRuntime: whether
// the process loaded and started its module, its version, and the profile a sign-in web
// view stores its data under ("webview" in the per-user application data folder).
class WebViewRuntime : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool refusedBySandbox READ refusedBySandbox CONSTANT)
public:
    explicit WebViewRuntime(QObject *parent = nullptr) : QObject(parent) {}

    // The component module beside the library or program holding this code.
    static QString defaultComponentPath();
    // Loads and starts the component module; only before the application object exists (window
    // mode), given the program's arguments. Without the module, or where the browser engine may
    // not start (webEngineMayStart), the process goes on without a web view.
    static void initializeBeforeApplication(const QStringList &arguments,
                                            const QString &componentPath = defaultComponentPath());
    // This process loaded and started the component module.
    static bool available();
    // The component was not started because the superuser runs the program with the browser
    // engine's sandbox on (webEngineMayStart).
    static bool refusedBySandbox();
    // The component's version with the version of the browser engine inside it.
    static QString version();
    // The folder the sign-in web view keeps its data in.
    static QString storageFolder();
    // The process's one web view profile, storing in storageFolder(); made at the first call
    // and kept by the application object, so it outlives every web view placed in it. Raises
    // StateError when the component is not available.
    static QObject *profile();
};

} // namespace quillmarsh
