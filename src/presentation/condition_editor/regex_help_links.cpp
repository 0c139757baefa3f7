/*
 * Picks the address of a regex help page, letting a settings entry take precedence over the
 * built-in default, and hands it to UrlOpener.
 */
#include "presentation/condition_editor/regex_help_links.h"

#include "data/services/settings_store.h"
#include "presentation/platform/url_opener.h"

namespace quillmarsh::regex_help_links {

QString address(const QString &which) {
    if (which == QStringLiteral("aiChat")) {
        return SettingsStore().getString(QStringLiteral("regex_ai_chat_url")).value_or(QStringLiteral("https://chat.deepseek.com/"));
    }
    // Any word other than "aiChat" leads to the tutorial.
    return SettingsStore()
        .getString(QStringLiteral("regex_tutorial_url"))
        .value_or(QStringLiteral("https://www.runoob.com/regexp/regexp-tutorial.html"));
}

bool open(const QString &which) {
    return UrlOpener::open(address(which));
}

} // namespace quillmarsh::regex_help_links
