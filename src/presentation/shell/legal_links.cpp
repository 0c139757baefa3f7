/*
 * Builds legal page addresses: "privacy" appends "/en/privacy/" to the site's base for "en", and
 * "/privacy/" for other codes.
 */
#include "presentation/shell/legal_links.h"

#include "data/services/api/cloud_endpoints.h"

namespace quillmarsh {

QString LegalLinks::url(const QString &page, const QString &languageCode) {
    const QString language = languageCode == QLatin1String("en") ? QStringLiteral("/en") : QString();
    return CloudEndpoints::siteBaseUrl() + language + "/" + page + "/";
}

} // namespace quillmarsh
