/*
 * Finds the interface library beside the code that is running, resolves its entry function and
 * passes control to it, so the window's exit code comes straight from that call.
 */
#include "app/interface_library.h"

#include "platform/code_folder.h"

#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

namespace quillmarsh {

namespace {
using InterfaceEntry = int (*)(int, char **, const QStringList *);

QString interfaceLibraryPath() {
    // The address of a function in this library leads to this library's folder, which need not be
    // the host executable's.
    return platform::folderOfCodeAt(reinterpret_cast<const void *>(&runInterfaceLibrary)) +
           QStringLiteral("/interface.so");
}
} // namespace

int runInterfaceLibrary(int argc, char **argv, const QStringList &arguments) {
    const QString path = interfaceLibraryPath();
    // The library stays loaded until the process ends: QLibrary unloads only when asked.
    QLibrary library(path);
    InterfaceEntry entry = nullptr;
    QString problem;
    if (QFileInfo::exists(path)) {
        // resolve() loads the library on demand and gives null if loading or the symbol lookup
        // fails; errorString() then holds the reason.
        entry = reinterpret_cast<InterfaceEntry>(library.resolve("quillmarsh_interface_main"));
        problem = library.errorString();
    } else {
        problem = path + QStringLiteral(" is missing");
    }
    if (!entry) {
        std::fprintf(stderr, "The window cannot open: its interface library cannot be used (%s). "
                             "The command line works without it.\n",
                     problem.toLocal8Bit().constData());
        return 1;
    }
    return entry(argc, argv, &arguments);
}

} // namespace quillmarsh
