#pragma once

#include <QString>

namespace quillmarsh {

// Masks credentials in a text before it is logged or reported. Case-insensitively it
// replaces by "***" the values of token keys (token, access_token, refreshToken,
// x-auth-token ...), password keys (password, passwd, pwd ...) and sign-in codes ("code") in query form
// (token=...), header form (token: ..., Authorization: Basic ...), JSON form
// ("accessToken":"...", also inside an escaped JSON string) and every bearer token.
// Everything else is left as it is.
class SecretSanitizer {
public:
    static QString sanitize(const QString &text);
};

} // namespace quillmarsh
