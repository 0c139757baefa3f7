#pragma once

#include "cloud_router.h"
#include "cloud_services.h"

namespace quillmarsh::localcloud {

// "/auth/wechat", "/auth/verify", "/auth/logout", "/auth/devices" and "/auth/account".
void addAuthEndpoints(CloudRouter &router, CloudServices &services);

} // namespace quillmarsh::localcloud
