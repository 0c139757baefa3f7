/*
 * Builds the root objects on the first call and hands them to QML; later calls return at once.
 */
#include "presentation/support/surface_root_objects.h"

#include "data/services/api/api_client.h"
#include "data/services/api/secure_token_storage.h"
#include "presentation/root_objects.h"
#include "support/await_task.h"

namespace quillmarsh::test {

void exposeSurfaceRootObjects() {
    static RootObjects *objects = nullptr;
    if (objects) {
        return;
    }
    ApiClientSettings settings = ApiClientSettings::standard();
    // The discard port of this machine: every request fails at once.
    settings.baseUrl = QStringLiteral("http://127.0.0.1:9/api/v1");
    // Awaited before RootObjects is made, so its view models start with an initialized client. The
    // objects are never deleted and last as long as the process.
    awaitTask(ApiClient::initialize(std::make_shared<SecureTokenStorage>(), settings));
    objects = new RootObjects();
    objects->exposeToInterface();
}

} // namespace quillmarsh::test
