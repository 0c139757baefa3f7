#pragma once

#include "cloud_router.h"
#include "cloud_services.h"

namespace quillmarsh::localcloud {

// "/system/version" (the latest published release; with none, this build itself, so there is
// no update) and "/announcements?region=". Neither needs sign-in.
void addSystemEndpoints(CloudRouter &router, CloudServices &services);

} // namespace quillmarsh::localcloud
