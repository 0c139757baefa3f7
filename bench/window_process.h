#pragma once

// The program's window process started by a benchmark, in a data folder of its own, and the
// command-line children run against it. The including program defines QUILLMARSH_HOST_EXE and
// BARE_LOOPBACK_CLIENT.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>

namespace quillmarsh::bench {

class WindowProcess {
public:
    WindowProcess() {
        ::setenv("LOCALAPPDATA", QDir(folder_.path()).filePath("localappdata").toUtf8().constData(), 1);
        ::setenv("HOME", folder_.path().toUtf8().constData(), 1);
        // Kept for the children: the process's own settings may change later.
        environment_ = QProcessEnvironment::systemEnvironment();
        // Its lines are not read here: a full pipe would stall it.
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral(QUILLMARSH_HOST_EXE), {});
        process_.waitForStarted();
        for (int i = 0; i < 300 && !answers(); ++i) {
            QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        }
    }
    ~WindowProcess() {
        ::kill(pid_t(process_.processId()), SIGTERM);
        process_.waitForFinished(10000);
    }
    bool answers() const { return run(QStringLiteral(BARE_LOOPBACK_CLIENT), {}).contains("ready"); }

    QByteArray run(const QString &program, const QStringList &arguments, int timeoutMs = 30000) const {
        QProcess child;
        child.setProcessEnvironment(environment_);
        child.start(program, arguments);
        child.waitForFinished(timeoutMs);
        return child.readAllStandardOutput();
    }

    // The command line of the program with these arguments, until it has answered. What it
    // prints goes to a file, as a script would keep it, and is read once it has ended: a long
    // answer read through a pipe meanwhile would time the reading as well.
    QByteArray command(const QStringList &arguments) const {
        const QString printed = QDir(folder_.path()).filePath(QStringLiteral("printed.json"));
        QProcess child;
        child.setProcessEnvironment(environment_);
        child.setStandardOutputFile(printed);
        child.start(QStringLiteral(QUILLMARSH_HOST_EXE), arguments);
        child.waitForFinished(-1);
        QFile out(printed);
        out.open(QIODevice::ReadOnly);
        return out.readAll();
    }

    // A line of the window process's /proc status ("VmRSS", "VmHWM") in megabytes.
    double statusMegabytes(const char *field) const {
        QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
        status.open(QIODevice::ReadOnly);
        const QByteArray prefix = QByteArray(field) + ':';
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(prefix)) {
                return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
            }
        }
        return 0;
    }

    QString dataFolder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    QProcessEnvironment environment_;
    QProcess process_;
};

} // namespace quillmarsh::bench
