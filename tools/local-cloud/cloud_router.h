#pragma once

#include "cloud_exchange.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <vector>

namespace quillmarsh::localcloud {

// Answers a request; `args` holds the decoded path segments that matched "*".
using CloudHandler = std::function<CloudReply(const ReceivedRequest &request, const QStringList &args)>;

// Routes by method and path segments; "*" in a pattern matches exactly one segment.
class CloudRouter {
public:
    // pattern like "/api/v1/auth/devices/*".
    void add(const QByteArray &method, const QString &pattern, CloudHandler handler);
    // The answer of the matching route; 404 when no path matches, 405 when only the method differs.
    CloudReply dispatch(const ReceivedRequest &request) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        CloudHandler handler;
    };
    static bool matches(const Route &route, const QStringList &segments, QStringList &args);

    std::vector<Route> routes_;
};

} // namespace quillmarsh::localcloud
