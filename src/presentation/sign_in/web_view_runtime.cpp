/*
 * Loads the web view component as a separate module at run time, so the program can run without
 * it. initializeBeforeApplication() fills either started or sandboxRefused, or neither when the
 * module is missing or incomplete. The other methods read that process-wide result, and profile()
 * needs a successful start.
 */
#include "presentation/sign_in/web_view_runtime.h"

#include "core/state_error.h"
#include "platform/code_folder.h"
#include "platform/process_identity.h"
#include "presentation/sign_in/web_engine_sandbox.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPointer>
#include <QStandardPaths>

#include <optional>

namespace quillmarsh {

namespace {

// The entries of the component module, once it is loaded and started.
struct Component {
    // These pointers lead into the loaded module and are valid only while it stays loaded.
    void (*version)(QString *) = nullptr;
    QObject *(*makeProfile)(const QString *, QObject *) = nullptr;
};

std::optional<Component> started;
bool sandboxRefused = false;

} // namespace

QString WebViewRuntime::defaultComponentPath() {
    // The address of a function in this code identifies the binary containing it, which may be a
    // library and not the program itself.
    return platform::folderOfCodeAt(reinterpret_cast<const void *>(&WebViewRuntime::available)) +
           QStringLiteral("/webview.so");
}

void WebViewRuntime::initializeBeforeApplication(const QStringList &arguments, const QString &componentPath) {
    // Tested before loading, so a refusal leaves the module untouched and can be told apart from a
    // missing one.
    if (!webEngineMayStart(platform::runsAsSuperuser(), arguments)) {
        sandboxRefused = true;
        return;
    }
    QLibrary library(componentPath);
    if (!library.load()) {
        return;
    }
    auto initialize = reinterpret_cast<void (*)()>(library.resolve("quillmarsh_webview_initialize"));
    Component component;
    component.version = reinterpret_cast<void (*)(QString *)>(library.resolve("quillmarsh_webview_version"));
    component.makeProfile = reinterpret_cast<QObject *(*)(const QString *, QObject *)>(
        library.resolve("quillmarsh_webview_make_profile"));
    // resolve() gives null for an absent symbol. An incomplete module is dropped before any of its
    // code is called through these entries.
    if (!initialize || !component.version || !component.makeProfile) {
        library.unload();
        return;
    }
    // The module stays loaded for the rest of the process: QLibrary unloads only when asked.
    initialize();
    // Set last, so available() is true only after initialize() has returned.
    started = component;
}

bool WebViewRuntime::available() {
    return started.has_value();
}

bool WebViewRuntime::refusedBySandbox() {
    return sandboxRefused;
}

QString WebViewRuntime::version() {
    QString text;
    if (started) {
        started->version(&text);
    }
    return text;
}

QString WebViewRuntime::storageFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/webview");
}

QObject *WebViewRuntime::profile() {
    if (!started) {
        throw StateError(QStringLiteral("网页视图组件未启动"));
    }
    static QPointer<QObject> shared;
    // The guarded pointer turns null if the profile is destroyed, so a dead object is never handed
    // out.
    if (!shared) {
        const QString folder = storageFolder();
        shared = started->makeProfile(&folder, QCoreApplication::instance());
    }
    return shared;
}

} // namespace quillmarsh
