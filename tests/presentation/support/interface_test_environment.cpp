/*
 * Readies a test process to draw the interface, in one step before and one after the application
 * object is made, and resolves paths in the source tree.
 */
#include "presentation/support/interface_test_environment.h"

#include "core/app_info.h"

#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"
#include "support/await_task.h"

namespace quillmarsh::test {

void prepareInterfaceTests() {
    // A backend already named in the environment wins; an empty value counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
}

void prepareInterfaceTestApplication() {
    prepareInterface();
    awaitTask(AppInfo::init());
    awaitTask(ThemeManager::instance().init());
}

QString sourcePath(const QString &relative) {
    return qEnvironmentVariable("QUILLMARSH_SOURCE_DIR") + "/" + relative;
}

} // namespace quillmarsh::test
