/*
 * Maps the operating system's region name to one of two announcement regions and keeps the result
 * in a process-wide object.
 */
#include "data/services/region_service.h"

#include "platform/os_region.h"

namespace quillmarsh {

RegionService &RegionService::instance() {
    static RegionService service;
    return service;
}

void RegionService::init() {
    region_ = regionFor(platform::osRegionName());
}

QString RegionService::regionFor(const std::optional<QString> &osRegionName) {
    // Upper-casing lets "cn" match; the test for a missing name must come first, as the next one
    // dereferences it.
    if (!osRegionName || osRegionName->toUpper() == QLatin1String("CN")) {
        return QStringLiteral("CN");
    }
    return QStringLiteral("EN");
}

} // namespace quillmarsh
