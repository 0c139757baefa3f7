/*
 * Decodes the version answer into a VersionInfo and picks the changelog to show. Most keys go
 * through typed readers with a default for an absent key; the release date and the force flag are
 * looked up untyped, so an odd value there leaves them empty or false.
 */
#include "data/services/api/version_records.h"

#include "data/services/api/api_json.h"
#include "platform/os_locale.h"

namespace quillmarsh {

using namespace api_json;

namespace {

// Any JSON value in its text form, parsed leniently as a date.
std::optional<DateTime> lenientDateOfAnyValue(const Json &json) {
    const Json *value = find(json, "releaseDate");
    if (!value) {
        return std::nullopt;
    }
    // A string is taken without the quotes dump() would add.
    const QString text = QString::fromStdString(value->is_string() ? value->get<std::string>() : value->dump());
    DateTime parsed;
    return DateTime::parseIso8601(text, parsed) ? std::optional<DateTime>(parsed) : std::nullopt;
}

// "forceUpdate" is not typed: only the boolean true forces.
bool forced(const Json &json) {
    const Json *value = find(json, "forceUpdate");
    // The JSON library compares the type too: the string "true" and the number 1 are both unequal
    // to true.
    return value && *value == true;
}

} // namespace

VersionInfo VersionInfo::fromJson(const Json &json) {
    requireObject(json, "version answer");
    // Called for its type check alone; the result has no field in VersionInfo.
    optionalText(json, "minVersion");
    VersionInfo info;
    info.latestVersion = optionalText(json, "latestVersion").value_or(info.latestVersion);
    info.latestBuild = optionalInteger(json, "latestBuild").value_or(0);
    info.minBuild = optionalInteger(json, "minBuild").value_or(0);
    info.changelogZh = optionalText(json, "changelogZh").value_or(QString());
    info.changelogEn = optionalText(json, "changelogEn").value_or(QString());
    info.downloadUrl = optionalText(json, "downloadUrl").value_or(QString());
    info.forceUpdate = forced(json);
    info.releaseDate = lenientDateOfAnyValue(json);
    info.sha256 = optionalText(json, "sha256").value_or(QString());
    info.signature = optionalText(json, "signature").value_or(QString());
    return info;
}

QString VersionInfo::changelog() const {
    // The prefix matches "zh_CN" and "zh_TW" alike.
    return platform::osLocaleName().startsWith(QLatin1String("zh")) ? changelogZh : changelogEn;
}

} // namespace quillmarsh
