#pragma once

#include "cloud_router.h"
#include "cloud_services.h"

namespace quillmarsh::localcloud {

// "/sync/list", "/sync/upload", "/sync/upload-batch" and "/sync/delete/<id>", per account.
void addSyncEndpoints(CloudRouter &router, CloudServices &services);

} // namespace quillmarsh::localcloud
