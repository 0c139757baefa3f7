/*
 * Checks an id and encodes it for a request path.
 */
#include "data/services/api/url_path_segment.h"

#include "data/services/api/api_error.h"

#include <QUrl>

namespace quillmarsh {

QString urlPathSegment(const QString &id) {
    // Works on a copy, as remove() edits in place: "a.b" leaves "ab" and passes.
    if (QString(id).remove('.').isEmpty()) {
        throw ApiError(ApiErrorKind::unknown,
                       QStringLiteral("The id \"%1\" cannot be sent as a path segment").arg(id));
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace quillmarsh
