#pragma once

#include "core/state_error.h"

#include <QString>

namespace quillmarsh {

// Where the program's one object of a service is found: the composition root puts the object it
// built here, and the service's instance() hands it out. Before the root has built it (or after
// the root is gone) asking for it is a state error, never a silently built second object.
template <typename Service> class ServiceSlot {
public:
    static Service &get(const char *serviceName) {
        if (!current_) {
            throw StateError(QStringLiteral("%1 is not built: the composition root builds it at start-up")
                                 .arg(QLatin1String(serviceName)));
        }
        return *current_;
    }
    static void set(Service *service) { current_ = service; }

private:
    static inline Service *current_ = nullptr;
};

} // namespace quillmarsh
