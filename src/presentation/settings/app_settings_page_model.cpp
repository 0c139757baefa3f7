/*
 * Backs the settings page with the autostart switch, the conversion between stored locales and
 * language choices, and the about texts. The autostart entry itself is the source of truth:
 * launchAtLogin_ is a copy, refreshed by reading the entry and after each write to it.
 */
#include "presentation/settings/app_settings_page_model.h"

#include "core/app_info.h"
#include "core/app_logger.h"
#include "data/services/api/cloud_endpoints.h"
#include "platform/launch_at_login.h"
#include "seven_zip_notice.h"

#include <QCoreApplication>
#include <QUrl>

#include <exception>

namespace quillmarsh {

namespace {

// Built anew for each use, with the path of the running executable.
platform::LaunchAtLogin launchAtLoginEntry() {
    return platform::LaunchAtLogin(AppInfo::instance().appName, QCoreApplication::applicationFilePath());
}

} // namespace

AppSettingsPageModel::AppSettingsPageModel(QObject *parent) : QObject(parent) {}

void AppSettingsPageModel::readLaunchAtLogin() {
    const bool enabled = launchAtLoginEntry().isEnabled();
    if (enabled != launchAtLogin_) {
        launchAtLogin_ = enabled;
        Q_EMIT launchAtLoginChanged();
    }
}

void AppSettingsPageModel::setLaunchAtLogin(bool enabled) {
    try {
        const platform::LaunchAtLogin entry = launchAtLoginEntry();
        enabled ? entry.enable() : entry.disable();
        // Read back instead of copying the request, so the switch shows what the entry really
        // says. If an earlier call throws, this line is skipped and the old state stays.
        launchAtLogin_ = entry.isEnabled();
    } catch (const std::exception &error) {
        if (AppLogger *logger = AppLogger::instance()) {
            logger->error(QStringLiteral("AppSettings"), QStringLiteral("开机自启动设置失败"),
                          QString::fromUtf8(error.what()));
        }
    }
    // Also unchanged: the switch the user flipped shows the state again.
    Q_EMIT launchAtLoginChanged();
}

QString AppSettingsPageModel::languageChoiceOf(const QString &localeText) {
    if (localeText.isEmpty()) {
        return QStringLiteral("system");
    }
    // Only the part before the underscore counts: "en_GB" gives "en", while "fr_FR" gives "zh".
    return localeText.section(QLatin1Char('_'), 0, 0) == QLatin1String("en") ? QStringLiteral("en")
                                                                              : QStringLiteral("zh");
}

QString AppSettingsPageModel::localeTextOf(const QString &choice) {
    if (choice == QLatin1String("zh")) {
        return QStringLiteral("zh_CN");
    }
    // "system" and unknown choices give an empty text, which languageChoiceOf maps back to
    // "system".
    return choice == QLatin1String("en") ? QStringLiteral("en_US") : QString();
}

QString AppSettingsPageModel::versionText() {
    return QStringLiteral("v") + AppInfo::versionString();
}

QString AppSettingsPageModel::siteUrl() {
    return CloudEndpoints::siteBaseUrl();
}

QString AppSettingsPageModel::siteHost() {
    return QUrl(siteUrl()).host();
}

QString AppSettingsPageModel::sevenZipCopyright() {
    return QStringLiteral(QUILLMARSH_SEVEN_ZIP_COPYRIGHT);
}

QString AppSettingsPageModel::sevenZipSite() {
    return QStringLiteral(QUILLMARSH_SEVEN_ZIP_SITE);
}

} // namespace quillmarsh
