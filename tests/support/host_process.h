#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillmarsh::test {

// The built host executable (QUILLMARSH_HOST_EXE, set by CTest).
QString hostExecutable();

struct HostRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end while this process's event loop keeps running, so that a server
// in the test process answers the child. Fails the test after two minutes.
HostRun runProgram(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                   const QString &workingFolder = {});

inline HostRun runHost(const QStringList &arguments,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                       const QString &workingFolder = {}) {
    return runProgram(hostExecutable(), arguments, environment, workingFolder);
}

// A copy of the built host executable in this folder, with copies of the named libraries of its
// "data" folder (for example "app.so") in a "data" folder beside it; answers the copy's path.
// Fails the test when a file cannot be copied.
QString copyOfHost(const QString &folder, const QStringList &dataLibraries = {});

// This process's environment without any display.
QProcessEnvironment noDisplay();
// No display either, but a window process draws off screen: the window needs a platform.
QProcessEnvironment offScreen();

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000);

} // namespace quillmarsh::test
