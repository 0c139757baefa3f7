#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillmarsh {

// The QR sign-in address and the redirect that carries the sign-in code back.
class WechatSignInAddress {
public:
    static constexpr const char *kAppIdSetting = "wechat_app_id";
    static constexpr const char *kDefaultAppId = "wx3c7e0f2a8b6d41e7";

    // "quillmarsh_" and 128 random bits in hex from the system's generator: not guessable.
    static QString newState();
    // The installation's app id (the settings store's, else the default).
    static QString appId();
    // The API's callback the QR page redirects to.
    static QString redirectUri();
    // The QR page: base + "/connect/qrconnect?" + appid, redirect_uri, response_type, scope and
    // state, each value encoded as a URI component, then "#wechat_redirect".
    static QString build(const QString &base, const QString &appId, const QString &redirectUri, const QString &state);
    // The code of a navigation to the redirect (same scheme, host and path) whose state is
    // exactly the one sent; none for any other address, state or an empty code.
    static std::optional<QString> codeOf(const QUrl &navigated, const QUrl &redirect, const QString &state);
    // A console line without the query and fragment of any web address in it.
    static QString withoutQueries(const QString &line);
};

} // namespace quillmarsh
