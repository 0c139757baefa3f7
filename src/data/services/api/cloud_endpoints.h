#pragma once

#include <QString>
#include <QUrl>

namespace quillmarsh {

// Where the cloud lives: the API base (ending in "/api/v1"), the base of the QR sign-in
// page and the maker's web site (help guides, the address in the shared text). Each comes from its environment variable, else its settings key, else the build's
// default. Only https, or plain http to this machine (127.0.0.0/8, ::1, "localhost"), is
// accepted; any other address is logged as a warning and the default is used.
class CloudEndpoints {
public:
    static constexpr const char *kApiBaseVariable = "QUILLMARSH_API_BASE_URL";
    static constexpr const char *kSignInBaseVariable = "QUILLMARSH_SIGNIN_BASE_URL";
    static constexpr const char *kApiBaseSetting = "api_base_url";
    static constexpr const char *kSignInBaseSetting = "signin_base_url";
    static constexpr const char *kSiteBaseVariable = "QUILLMARSH_SITE_BASE_URL";
    static constexpr const char *kSiteBaseSetting = "site_base_url";

    // Without a trailing "/".
    static QString apiBaseUrl();
    static QString signInBaseUrl();
    static QString siteBaseUrl();

    static QString defaultApiBaseUrl();
    static QString defaultSignInBaseUrl();
    static QString defaultSiteBaseUrl();

    // Whether requests may go to this address: https, or http to a loopback host.
    static bool isAcceptedAddress(const QUrl &url);
};

} // namespace quillmarsh
