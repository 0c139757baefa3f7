/*
 * Picks the base addresses of the cloud, working them out again on each call. A configured address
 * passes through trimming, strict parsing, the acceptance check and the removal of trailing
 * slashes. The defaults skip these steps, so the build's host constants must be bare hosts without
 * a scheme or a closing slash.
 */
#include "data/services/api/cloud_endpoints.h"

#include "build_constants.h"
#include "core/app_logger.h"
#include "data/services/settings_store.h"

#include <QHostAddress>

#include <optional>

namespace quillmarsh {

namespace {

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // QHostAddress only parses literal addresses and looks up no names, so a host name other than
    // "localhost" gives a null address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A variable that is unset or holds only blanks falls through to the setting, and a blank setting
// counts as none.
std::optional<QString> configuredAddress(const char *variable, const char *settingKey) {
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const std::optional<QString> fromSettings = SettingsStore().getString(QLatin1String(settingKey));
    if (fromSettings && !fromSettings->trimmed().isEmpty()) {
        return fromSettings->trimmed();
    }
    return std::nullopt;
}

QString withoutTrailingSlash(QString address) {
    while (address.endsWith('/')) {
        address.chop(1);
    }
    return address;
}

// A refused address leads straight to the default: when the environment variable is refused, the
// settings key is not tried.
QString chooseAddress(const char *variable, const char *settingKey, const QString &fallback) {
    const std::optional<QString> configured = configuredAddress(variable, settingKey);
    if (!configured) {
        return fallback;
    }
    // Strict mode makes a malformed address invalid, where the tolerant mode would try to repair
    // it.
    const QUrl url(*configured, QUrl::StrictMode);
    if (!CloudEndpoints::isAcceptedAddress(url)) {
        if (AppLogger *logger = AppLogger::instance()) {
            // User info and query are dropped because they may carry credentials. The
            // three-argument arg replaces the markers in one pass, so a "%2" inside the address is
            // not taken for a marker.
            logger->warn(QStringLiteral("ApiClient"),
                         QStringLiteral("忽略不安全的服务地址 %1 (%2)，使用默认地址 %3")
                             .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery),
                                  QLatin1String(variable), fallback));
        }
        return fallback;
    }
    return withoutTrailingSlash(*configured);
}

} // namespace

QString CloudEndpoints::apiBaseUrl() {
    return chooseAddress(kApiBaseVariable, kApiBaseSetting, defaultApiBaseUrl());
}

QString CloudEndpoints::signInBaseUrl() {
    return chooseAddress(kSignInBaseVariable, kSignInBaseSetting, defaultSignInBaseUrl());
}

QString CloudEndpoints::siteBaseUrl() {
    return chooseAddress(kSiteBaseVariable, kSiteBaseSetting, defaultSiteBaseUrl());
}

QString CloudEndpoints::defaultApiBaseUrl() {
    return QStringLiteral("https://%1/api/v1").arg(QString::fromUtf8(build::kApiHost));
}

QString CloudEndpoints::defaultSignInBaseUrl() {
    return QStringLiteral("https://open.weixin.qq.com");
}

QString CloudEndpoints::defaultSiteBaseUrl() {
    return QStringLiteral("https://%1").arg(QString::fromUtf8(build::kSiteHost));
}

bool CloudEndpoints::isAcceptedAddress(const QUrl &url) {
    // A base must be extendable by a path: text appended after a query or fragment would become
    // part of it.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

} // namespace quillmarsh
