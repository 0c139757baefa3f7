/*
 * Helpers for archive tests that run the 7zz program and set file times, throwing
 * std::runtime_error when a step cannot be completed.
 */
#include "support/archive_fixtures.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace quillmarsh::test {

int runSevenZip(const QStringList &arguments, const QString &workingFolder) {
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral("/usr/bin/7zz"), QStringList{QStringLiteral("-bd")} + arguments);
    // Also false when the program could not be started, so a missing 7zz throws here instead of
    // giving an exit code.
    if (!process.waitForFinished(120000)) {
        throw std::runtime_error("7zz did not finish");
    }
    return process.exitCode();
}

void setModified(const QString &path, qint64 secondsSinceEpoch) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch), QFileDevice::FileModificationTime)) {
        throw std::runtime_error("cannot set a modification time");
    }
}

} // namespace quillmarsh::test
