#include "app/interface_library.h"
#include "services/cli/cli_runner.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStringList>

// Entry of the application library; the host executable calls it with the command line. The
// library holds the command line and nothing of the interface (Qt Core and Network only): the
// window's part is the interface library, loaded only in window mode. The command line uses no
// crypto library, so the window's entry is the one that sets it up.
extern "C" Q_DECL_EXPORT int quillmarsh_app_main(int argc, char **argv) {
    // The mode is decided before any application object exists; the host hands over UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromUtf8(argv[i]));
    }
    if (!quillmarsh::CliRunner::isCliMode(arguments)) {
        return quillmarsh::runInterfaceLibrary(argc, argv, arguments);
    }
    // No display, no log file, no database: the runner talks to the window process.
    QCoreApplication app(argc, argv);
    return QCoro::waitFor(quillmarsh::CliRunner::run(arguments));
}
