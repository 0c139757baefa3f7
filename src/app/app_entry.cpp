#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>

// Entry of the application library; the host executable calls it with the command line.
extern "C" Q_DECL_EXPORT int quillmarsh_app_main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::fprintf(stdout, "Quillmarsh: the main window is not built yet.\n");
    return 0;
}
