/*
 * Finds the handler for a request by comparing decoded path segments with the stored patterns, in
 * the order the routes were added.
 */
#include "cloud_router.h"

namespace quillmarsh::localcloud {

void CloudRouter::add(const QByteArray &method, const QString &pattern, CloudHandler handler) {
    // Empty parts are dropped, so leading, trailing or doubled slashes in a pattern make no
    // difference.
    routes_.push_back({method, pattern.split('/', Qt::SkipEmptyParts), std::move(handler)});
}

bool CloudRouter::matches(const Route &route, const QStringList &segments, QStringList &args) {
    if (route.segments.size() != segments.size()) {
        return false;
    }
    // dispatch reuses one list for all routes, and a failed match may have left segments in it.
    args.clear();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (route.segments[i] == QLatin1String("*")) {
            args << segments[i];
        } else if (route.segments[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

CloudReply CloudRouter::dispatch(const ReceivedRequest &request) const {
    bool pathKnown = false;
    QStringList args;
    for (const Route &route : routes_) {
        if (!matches(route, request.segments, args)) {
            continue;
        }
        if (route.method == request.method) {
            return route.handler(request, args);
        }
        // The search goes on, since a later route may have the same path with the right method.
        pathKnown = true;
    }
    return pathKnown
               ? CloudReply::error(405, QStringLiteral("method_not_allowed"),
                                   QStringLiteral("Method not allowed"))
               : CloudReply::error(404, QStringLiteral("not_found"), QStringLiteral("No such endpoint"));
}

} // namespace quillmarsh::localcloud
