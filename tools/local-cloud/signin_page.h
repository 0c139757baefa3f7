#pragma once

#include "cloud_router.h"
#include "cloud_services.h"

namespace quillmarsh::localcloud {

// The QR sign-in stand-in at the root: GET "/connect/qrconnect" shows a "sign in as" form,
// its POST makes a one-time code for the named account and redirects to the stand-in's own
// "/api/v1/auth/wechat/callback" with "code" and "state"; the callback shows a closing page.
void addSignInPage(CloudRouter &router, CloudServices &services);

} // namespace quillmarsh::localcloud
