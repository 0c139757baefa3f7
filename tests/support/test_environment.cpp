/*
 * Gives a test process its own folder tree, points its environment variables there and hands out
 * separate folders inside it to single tests. setUpProcess has to run before the first TempFolder,
 * whose name template starts with root(); that is an empty string before set-up and after
 * tear-down. Failures to create the root or a temporary folder, or to write a test file, are
 * thrown as runtime_error, so a test doesn't go on without its files.
 */
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <stdexcept>

namespace quillmarsh::test {

namespace {
// Null until setUpProcess fills it and again after tearDownProcess, which root() checks for.
std::unique_ptr<QTemporaryDir> &processRoot() {
    static std::unique_ptr<QTemporaryDir> root;
    return root;
}
} // namespace

QList<std::pair<QByteArray, QString>> makeDataFolders(const QString &base) {
    for (const char *sub : {"localappdata", "home", "home/.config", "home/.local/share", "home/.cache",
                            "home/Documents", "home/Desktop", "home/Downloads", "runtime"}) {
        // Makes missing parents too and accepts a folder that already exists, so the order of the
        // list doesn't matter.
        QDir().mkpath(base + "/" + sub);
    }
    // The XDG rules ask for a runtime folder with mode 0700, and Qt checks for it.
    QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return {{"LOCALAPPDATA", base + "/localappdata"},
            {"HOME", base + "/home"},
            {"XDG_CONFIG_HOME", base + "/home/.config"},
            {"XDG_DATA_HOME", base + "/home/.local/share"},
            {"XDG_CACHE_HOME", base + "/home/.cache"},
            {"XDG_DOCUMENTS_DIR", base + "/home/Documents"},
            {"XDG_DESKTOP_DIR", base + "/home/Desktop"},
            {"XDG_DOWNLOAD_DIR", base + "/home/Downloads"},
            {"XDG_RUNTIME_DIR", base + "/runtime"}};
}

void TestEnvironment::setUpProcess() {
    processRoot() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quillmarsh-test-XXXXXX");
    if (!processRoot()->isValid()) {
        throw std::runtime_error("cannot create the test data folder");
    }
    // The last argument of setenv replaces a value inherited from the user's session; setenv
    // copies the text, so the temporary UTF-8 bytes may go.
    for (const auto &[name, folder] : makeDataFolders(processRoot()->path())) {
        ::setenv(name.constData(), folder.toUtf8().constData(), 1);
    }
}

void TestEnvironment::tearDownProcess() { processRoot().reset(); }

QString TestEnvironment::root() { return processRoot() ? processRoot()->path() : QString(); }

TempFolder::TempFolder() : dir_(std::make_unique<QTemporaryDir>(TestEnvironment::root() + "/t-XXXXXX")) {
    if (!dir_->isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
}

QString TempFolder::path() const { return dir_->path(); }

QString TempFolder::file(const QString &relative) const { return dir_->path() + "/" + relative; }

QString TempFolder::write(const QString &relative, const QByteArray &content) const {
    const QString full = file(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    // A short write counts as a failure just as a failed open does.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) {
        throw std::runtime_error(("cannot write test file " + full).toStdString());
    }
    return full;
}

QString TempFolder::mkdir(const QString &relative) const {
    const QString full = file(relative);
    QDir().mkpath(full);
    return full;
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace quillmarsh::test
