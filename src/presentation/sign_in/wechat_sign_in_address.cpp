/*
 * Builds the QR page address and later picks the sign-in code out of the navigation that answers
 * it. The state string links both ends: newState makes it, build sends it, and codeOf wants the
 * same string back, so the caller keeps it between the calls. withoutQueries serves logging, where
 * such addresses would otherwise show their codes.
 */
#include "presentation/sign_in/wechat_sign_in_address.h"

#include "data/services/api/cloud_endpoints.h"
#include "data/services/settings_store.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <array>

namespace quillmarsh {

namespace {

QString component(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString WechatSignInAddress::newState() {
    std::array<quint32, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    QString hex;
    for (quint32 word : bits) {
        // Padding to eight digits keeps the length fixed: 0x1f becomes 0000001f, and four words
        // give 32 digits.
        hex += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return QStringLiteral("quillmarsh_") + hex;
}

QString WechatSignInAddress::appId() {
    return SettingsStore().getString(QString::fromLatin1(kAppIdSetting)).value_or(QString::fromLatin1(kDefaultAppId));
}

QString WechatSignInAddress::redirectUri() {
    return CloudEndpoints::apiBaseUrl() + QStringLiteral("/auth/wechat/callback");
}

QString WechatSignInAddress::build(const QString &base, const QString &appId, const QString &redirectUri,
                                   const QString &state) {
    // Encoding each value keeps an "&" or "#" inside it from ending the parameter early; ":" and
    // "/" become %3A and %2F.
    const QStringList parameters = {
        QStringLiteral("appid=") + component(appId),
        QStringLiteral("redirect_uri=") + component(redirectUri),
        QStringLiteral("response_type=code"),
        QStringLiteral("scope=snsapi_login"),
        QStringLiteral("state=") + component(state),
    };
    return base + QStringLiteral("/connect/qrconnect?") + parameters.join(QLatin1Char('&')) +
           QStringLiteral("#wechat_redirect");
}

std::optional<QString> WechatSignInAddress::codeOf(const QUrl &navigated, const QUrl &redirect, const QString &state) {
    // QUrl gives port -1 when the address names none, so an explicit default port does not equal
    // an omitted one.
    if (!navigated.isValid() || navigated.scheme() != redirect.scheme() || navigated.host() != redirect.host() ||
        navigated.port() != redirect.port() || navigated.path() != redirect.path()) {
        return std::nullopt;
    }
    const QUrlQuery query(navigated);
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state || code.isEmpty()) {
        return std::nullopt;
    }
    return code;
}

QString WechatSignInAddress::withoutQueries(const QString &line) {
    // The group keeps what precedes the first "?" or "#"; the dropped part runs to the next space,
    // quote or angle bracket.
    static const QRegularExpression address(QStringLiteral(R"(([a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#"'<>]*)[?#][^\s"'<>]*)"));
    QString cleaned = line;
    return cleaned.replace(address, QStringLiteral("\\1"));
}

} // namespace quillmarsh
