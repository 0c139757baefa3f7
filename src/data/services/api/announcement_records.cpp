/*
 * Decodes one announcement, checking more fields than it keeps.
 */
#include "data/services/api/announcement_records.h"

#include "data/services/api/api_json.h"

namespace quillmarsh {

using namespace api_json;

AnnouncementModel AnnouncementModel::fromJson(const Json &json) {
    requireObject(json, "announcement");
    // These five calls are made for their checks alone, and their results are dropped.
    requiredText(json, "title");
    optionalText(json, "type");
    optionalInteger(json, "priority");
    optionalText(json, "region");
    optionalBool(json, "isActive");
    // Braced values are evaluated left to right, so a bad id is reported before a bad content or
    // date.
    return {requiredText(json, "id"), requiredText(json, "content"), strictDate(json, "createdAt")};
}

} // namespace quillmarsh
