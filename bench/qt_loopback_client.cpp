// The smallest Qt client of the window process, the floor of the command line's round trip:
// Qt Core and Network only, an application object, the same ping bytes with the run's secret
// over 127.0.0.1:19527, and the answer printed.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QFile secretFile(qEnvironmentVariable("LOCALAPPDATA") + QStringLiteral("/brisk_ledger/cli_ipc.secret"));
    if (!secretFile.open(QIODevice::ReadOnly)) {
        return 1;
    }
    const QByteArray secret = secretFile.readLine().trimmed().left(64);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 19527);
    if (!socket.waitForConnected(5000)) {
        return 1;
    }
    socket.write(R"({"command":"ping","ipc_secret":")" + secret + "\"}");
    // The answer to a ping holds no brackets inside its strings.
    QByteArray answer;
    int depth = 0;
    while (socket.waitForReadyRead(5000)) {
        const QByteArray chunk = socket.readAll();
        depth += int(chunk.count('{')) - int(chunk.count('}'));
        answer += chunk;
        if (depth == 0) {
            break;
        }
    }
    std::printf("%s\n", answer.constData());
    return answer.isEmpty() ? 1 : 0;
}
