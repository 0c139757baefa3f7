#pragma once

#include <QString>
#include <QStringList>

namespace quillmarsh::test {

// Runs /usr/bin/7zz with the arguments in the working folder and answers its exit code.
int runSevenZip(const QStringList &arguments, const QString &workingFolder);

// Sets a file's modification time (seconds since the epoch); throws when that fails.
void setModified(const QString &path, qint64 secondsSinceEpoch);

} // namespace quillmarsh::test
