/*
 * Puts the program into the states some surfaces need: a user signed in or out, and a temporary
 * storage task running or ended. The functions share the page roots and the storage service, so
 * what one sets stays until its counterpart is called. Sign in before starting the task, and end
 * the task before signing out, since both toggles use the user view model.
 */
#include "presentation/support/surface_session.h"

#include "l10n/app_localizations.h"
#include "platform/shell_folders.h"
#include "presentation/root_objects.h"
#include "presentation/support/page_roots.h"
#include "presentation/temp_storage/temp_storage_service.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"
#include "support/await_task.h"
#include "support/local_cloud_sign_in.h"

#include "local_cloud_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace quillmarsh::test {

namespace {

// Throws, so a failed step stops the set-up there instead of letting a surface be shown in a
// half-made state.
void require(bool condition, const char *what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

// The text of the key in the language the surfaces are shown in now.
QString shownText(const QString &key) {
    // With no locale chosen, the Chinese text is used.
    const std::optional<AppLocale> locale = ThemeManager::instance().locale();
    return AppLocalizations(locale ? locale->language : QStringLiteral("zh")).t(key);
}

} // namespace

void signInSurfaceUser() {
    RootObjects &roots = exposePageRoots();
    UserViewModel *user = roots.userViewModel();
    require(awaitTask(user->loginWithWechatCode(signInCode(pageCloud(), QStringLiteral("gallery")))),
            "the sign-in through the stand-in failed");
    // Loaded again after the user changes, so the rule view model does not keep the rules of the
    // earlier state.
    awaitTask(roots.ruleViewModel()->loadRules());
}

void signOutSurfaceUser() {
    RootObjects &roots = exposePageRoots();
    awaitTask(roots.userViewModel()->logout());
    awaitTask(roots.ruleViewModel()->loadRules());
}

void startStorageTask() {
    // Static, because the watched folder must outlast this call; the task goes on using it.
    static QTemporaryDir samples;
    const QString watched = samples.path() + "/Projects";
    RootObjects &roots = exposePageRoots();
    TempStorageService &service = TempStorageService::instance();
    QDir().mkpath(watched);
    QDir().mkpath(platform::desktopFolder());
    QDir().mkpath(platform::downloadsFolder());
    awaitTask(service.init());
    awaitTask(service.saveConfig({watched}, true, true, false, QString()));
    // The toggle gives true when it starts a task and false when it ends one, so calling this
    // while a task runs would end that task and throw.
    require(awaitTask(service.toggleStorage(roots.ruleViewModel(), roots.userViewModel(), shownText("tempStorage"))),
            "the temporary storage task did not start");
    const QString folder = service.activeFolderPath().value_or(QString());
    for (const auto &[name, size] : {std::pair{"report.pdf", 180000}, {"photo.jpg", 1250000}, {"notes.txt", 900}}) {
        QFile file(folder + "/" + name);
        require(file.open(QIODevice::WriteOnly), "cannot store a sample file");
        // Sets the length without writing content, enough for the sizes to be shown.
        file.resize(size);
    }
}

void endStorageTask() {
    RootObjects &roots = exposePageRoots();
    TempStorageService &service = TempStorageService::instance();
    // Toggling an idle service would start a task, hence the check.
    if (service.isActive()) {
        awaitTask(service.toggleStorage(roots.ruleViewModel(), roots.userViewModel(), shownText("tempStorage")));
    }
}

} // namespace quillmarsh::test
