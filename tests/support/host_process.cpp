/*
 * Runs child programs while this process goes on handling its own events, and prepares the
 * executables and environments they get. runProgram sits in a nested event loop until the child
 * finishes, reports an error or runs out of time, then returns its exit code and output or throws.
 * waitUntil polls a condition between rounds of events.
 */
#include "support/host_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <stdexcept>

namespace quillmarsh::test {

QString hostExecutable() {
    return qEnvironmentVariable("QUILLMARSH_HOST_EXE");
}

HostRun runProgram(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment, const QString &workingFolder) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started never emits finished, so without this the loop would run on
    // until the timer.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    // A process still running here has used up its time. A non-zero exit code is still a normal
    // end and goes back to the caller; a crash throws.
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error(("program did not end normally: " + program).toStdString());
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString copyOfHost(const QString &folder, const QStringList &dataLibraries) {
    const auto copy = [](const QString &from, const QString &to) {
        // QFile::copy does not overwrite, so a target that already exists ends in the exception
        // too.
        if (!QFile::copy(from, to)) {
            throw std::runtime_error(("cannot copy " + from).toStdString());
        }
    };
    const QString program = QDir(folder).filePath(QStringLiteral("Quillmarsh"));
    copy(hostExecutable(), program);
    const QDir builtData(QFileInfo(hostExecutable()).absolutePath() + QStringLiteral("/data"));
    const QDir data(QDir(folder).filePath(QStringLiteral("data")));
    for (const QString &library : dataLibraries) {
        // Made inside the loop, so that a copy without libraries gets no "data" folder at all.
        data.mkpath(QStringLiteral("."));
        copy(builtData.filePath(library), data.filePath(library));
    }
    return program;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Checked after the condition, which is therefore asked at least once even with a timeout
        // of 0.
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents returns as soon as nothing is pending; the pause keeps the wait from using
        // a whole processor.
        QThread::msleep(10);
    }
    return true;
}

QProcessEnvironment noDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

QProcessEnvironment offScreen() {
    QProcessEnvironment environment = noDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace quillmarsh::test
