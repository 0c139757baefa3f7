#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quillmarsh::test {

// The process-wide temporary root: LOCALAPPDATA, HOME and the XDG folders point into it.
class TestEnvironment {
public:
    static void setUpProcess();
    static void tearDownProcess();
    static QString root();
};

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
