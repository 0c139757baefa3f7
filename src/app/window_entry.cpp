// Entry of the interface library (data/interface.so): window mode, with everything it needs of
// Qt Gui, Quick, QML and Widgets. The application library loads it only when the window opens,
// so a command-line run never loads those libraries.
#include "app/startup_sequence.h"
#include "core/detached_task.h"
#include "platform/crypto_library.h"
#include "platform/desktop_portal.h"
#include "platform/stop_signals.h"
#include "presentation/sign_in/web_view_runtime.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

#include <optional>

namespace {

using namespace quillmarsh;

// Where a desktop portal runs, the file and folder pickers are the desktop's own, through Qt's
// portal platform theme, which is chosen before the application object loads its theme. A theme
// the user set stays.
void useDesktopPickersWherePortalRuns() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME") && platform::desktopPortalRuns()) {
        qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    }
}

// Window mode: the start-up runs on the event loop; it ends the process itself when it hands
// over to a running instance (0) or a step fails (1).
int runWindowMode(int argc, char **argv, const QStringList &arguments) {
    // The sign-in's web view component starts before the application object, as it must.
    WebViewRuntime::initializeBeforeApplication(arguments);
    useDesktopPickersWherePortalRuns();
    // The tray icon needs Widgets.
    QApplication app(argc, argv);
    StartupSequence startup;
    QTimer::singleShot(0, &app, [&app, &startup] {
        startDetached(QStringLiteral("main"),
                      [](QApplication &application, StartupSequence &sequence) -> QCoro::Task<void> {
                          QCoro::Task<std::optional<int>> running = sequence.run();
                          const std::optional<int> exitCode = co_await running;
                          if (exitCode) {
                              application.exit(*exitCode);
                          }
                      }(app, startup));
    });
    platform::callOnStopSignals([&app] { app.exit(0); });
    const int exitCode = app.exec();
    startup.stop();
    return exitCode;
}

} // namespace

// Takes the program's command line and its arguments after the program's path as texts.
extern "C" Q_DECL_EXPORT int quillmarsh_interface_main(int argc, char **argv, const QStringList *arguments) {
    platform::initCryptoLibrary();
    return runWindowMode(argc, argv, *arguments);
}
