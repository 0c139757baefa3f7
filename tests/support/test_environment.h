#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>

namespace quillmarsh::test {

// The process-wide temporary root: LOCALAPPDATA, HOME and the XDG folders point into it.
class TestEnvironment {
public:
    static void setUpProcess();
    static void tearDownProcess();
    static QString root();
};

// Makes the data folders of a process under `base` and answers the variables that name them:
// LOCALAPPDATA, HOME, the XDG folders, and a runtime folder only its owner may enter.
QList<std::pair<QByteArray, QString>> makeDataFolders(const QString &base);

// A fresh folder for one test, removed with its content when the test ends.
class TempFolder {
public:
    TempFolder();
    QString path() const;
    // Full path of a name inside the folder.
    QString file(const QString &relative) const;
    // Writes a file (creating parent folders) and returns its full path.
    QString write(const QString &relative, const QByteArray &content = {}) const;
    // Creates a folder (with parents) and returns its full path.
    QString mkdir(const QString &relative) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace quillmarsh::test
