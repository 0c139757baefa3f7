// Host, system and user facts on Linux, all read through Qt or the environment.
#include "platform/documents_folder.h"
#include "platform/host_name.h"
#include "platform/os_locale.h"
#include "platform/os_version.h"
#include "platform/user_name.h"

#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

namespace quillmarsh::platform {

QString hostName() {
    return QSysInfo::machineHostName();
}

QString osVersionText() {
    return QSysInfo::prettyProductName();
}

QString osLocaleName() {
    return QLocale::system().name();
}

QString userName() {
    // An empty variable counts as unset: with USERNAME empty and USER set to "dev" the answer is
    // "dev". USERNAME wins when both are filled.
    for (const char *name : {"USERNAME", "USER"}) {
        if (!qEnvironmentVariableIsEmpty(name)) {
            return qEnvironmentVariable(name);
        }
    }
    return QStringLiteral("unknown");
}

// The folder may not exist yet; the text is empty when Qt can determine no location.
QString documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace quillmarsh::platform
