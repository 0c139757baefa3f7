/*
 * Picks the base folder for per-user data from the environment: LOCALAPPDATA first, then an
 * absolute XDG_DATA_HOME, then .local/share under HOME. An empty answer means none of them is set,
 * and it is passed on as it is, since adding the program's folder name to it would give a path at
 * the root.
 */
#include "platform/data_folder.h"

#include <QDir>

namespace quillmarsh::platform {

QString dataFolderBase() {
    if (!qEnvironmentVariableIsEmpty("LOCALAPPDATA")) {
        return qEnvironmentVariable("LOCALAPPDATA");
    }
    // The XDG base directory rules ignore a relative XDG_DATA_HOME.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(xdg)) {
        return xdg;
    }
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QString() : home + "/.local/share";
}

QString appDataFolder() {
    const QString base = dataFolderBase();
    return base.isEmpty() ? QString() : base + "/" + kAppDataFolderName;
}

} // namespace quillmarsh::platform
