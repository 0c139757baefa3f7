/*
 * Serves release information and regional announcements from the bulletins, without asking for an
 * account. When no release is published, the running build describes itself in the release's
 * place.
 */
#include "system_endpoints.h"

#include "build_constants.h"

namespace quillmarsh::localcloud {

namespace {

// With minBuild 0 no ordinary build number falls below the minimum. The build number goes out as a
// JSON number, and text that is not a number would become 0.
nlohmann::ordered_json thisBuild() {
    return {{"latestVersion", build::kVersion},
            {"latestBuild", QString::fromLatin1(build::kBuildNumber).toLongLong()},
            {"minBuild", 0},
            {"minVersion", build::kVersion},
            {"changelogZh", ""},
            {"changelogEn", ""},
            {"downloadUrl", ""},
            {"forceUpdate", false},
            {"releaseDate", nullptr}};
}

} // namespace

void addSystemEndpoints(CloudRouter &router, CloudServices &services) {
    router.add("GET", QStringLiteral("/api/v1/system/version"),
               [&services](const ReceivedRequest &, const QStringList &) {
                   return CloudReply::json(services.bulletins.latestRelease().value_or(thisBuild()));
               });
    router.add("GET", QStringLiteral("/api/v1/announcements"),
               [&services](const ReceivedRequest &request, const QStringList &) {
                   const QString region =
                       request.query.queryItemValue(QStringLiteral("region"), QUrl::FullyDecoded);
                   // A missing parameter reads as empty text, so it is refused in the same way as
                   // "region=".
                   if (region.isEmpty()) {
                       return badRequest(QStringLiteral("region is required"));
                   }
                   return CloudReply::json(services.bulletins.announcements(region));
               });
}

} // namespace quillmarsh::localcloud
