#pragma once

#include "cloud_router.h"
#include "cloud_services.h"

namespace quillmarsh::localcloud {

// "/reports" (file, page), "/reports/<id>" (detail, delete), "/reports/<id>/reply",
// "/reports/has-replied", "/reports/upload" (images) and the uploaded images under "/uploads/".
// A crash report may be filed without sign-in; everything else needs it.
void addReportEndpoints(CloudRouter &router, CloudServices &services);

} // namespace quillmarsh::localcloud
