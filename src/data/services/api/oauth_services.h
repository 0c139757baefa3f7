#pragma once

namespace quillmarsh {

// The WeChat sign-in runs through the sign-in page, the user view model and
// AuthApi::loginWithWechat; the user view model holds this process-wide object.
class WechatOAuthService {
public:
    static WechatOAuthService &instance() {
        static WechatOAuthService service;
        return service;
    }
};

// Held by the user view model beside the WeChat one; Google sign-in is not offered.
class GoogleOAuthService {
public:
    static GoogleOAuthService &instance() {
        static GoogleOAuthService service;
        return service;
    }
};

} // namespace quillmarsh
