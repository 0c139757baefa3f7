// quillmarsh-local-cloud: the local stand-in of the cloud service, for `make run` and manual tries.
#include "local_cloud_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic_bool stopRequested = false;

void requestStop(int) {
    stopRequested = true;
}

// Ends the event loop soon after SIGINT or SIGTERM; the handler itself only sets a flag.
void quitOnSignals(QCoreApplication &app) {
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &app, [] {
        if (stopRequested) {
            QCoreApplication::quit();
        }
    });
    poll->start(100);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in of the cloud service, on 127.0.0.1 only"));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder for the state file"),
                                        QStringLiteral("folder"),
                                        QDir::current().filePath(QStringLiteral("local-cloud")));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: a free one)"),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption lifetimeOption(
        QStringLiteral("token-lifetime"), QStringLiteral("Lifetime of a sign-in token in seconds (15 days)"),
        QStringLiteral("seconds"), QStringLiteral("1296000"));
    parser.addOption(dataOption);
    parser.addOption(portOption);
    parser.addOption(lifetimeOption);
    parser.process(app);

    quillmarsh::localcloud::LocalCloudOptions options;
    options.dataFolder = parser.value(dataOption);
    options.tokenLifetime = std::chrono::seconds(parser.value(lifetimeOption).toLongLong());
    quillmarsh::localcloud::LocalCloudServer server(options);
    const quint16 port = server.start(static_cast<quint16>(parser.value(portOption).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "quillmarsh-local-cloud: cannot listen on 127.0.0.1\n");
        return 1;
    }
    // The first line names the address, for scripts that start the stand-in; the second the
    // TLS listener's (its certificate is made anew at each start).
    std::printf("%s\n", server.baseUrl().toUtf8().constData());
    if (server.startTls() != 0) {
        std::printf("%s\n", server.tlsBaseUrl().toUtf8().constData());
    }
    std::fflush(stdout);
    quitOnSignals(app);
    return app.exec();
}
