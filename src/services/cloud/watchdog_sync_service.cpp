/*
 * Parses and validates the ruleset text kept in the settings, once per service object, and signals
 * when that went without fault. The constructor only schedules the read; the result of parsing is
 * dropped after validation.
 */
#include "services/cloud/watchdog_sync_service.h"

#include "core/app_logger.h"
#include "core/bounded_json.h"
#include "core/error_text.h"
#include "data/services/api/api_client.h"
#include "data/services/api/api_json.h"
#include "data/services/settings_store.h"
#include "services/cloud/watchdog_ruleset_format.h"

#include <QTimer>

#include <optional>

namespace quillmarsh {

WatchdogSyncService &WatchdogSyncService::instance() {
    // Called for its exception alone. It stands before the static, so a failure here constructs no
    // service and a later call can try again.
    ApiClient::instance();
    static WatchdogSyncService service;
    return service;
}

WatchdogSyncService::WatchdogSyncService(QObject *parent) : QObject(parent) {
    // The delay gives the creator time to connect to changed() before it can fire.
    QTimer::singleShot(0, this, &WatchdogSyncService::_loadCachedRuleset);
}

void WatchdogSyncService::_loadCachedRuleset() {
    try {
        const SettingsStore settings;
        if (const std::optional<QString> cache = settings.getString(QStringLiteral("watchdog_ruleset_cache"))) {
            const std::string text = cache->toStdString();
            std::string why;
            const nlohmann::ordered_json ruleset = parseStoredJson<nlohmann::ordered_json>(text, &why);
            // The parser reports bad text through a discarded value; throwing here brings it to
            // the same handler as a format fault.
            if (ruleset.is_discarded()) {
                throw ApiDecodeError(QStringLiteral("the cached ruleset is not JSON: ") + QString::fromStdString(why));
            }
            validateWatchdogRuleset(ruleset);
        }
    } catch (const std::exception &failure) {
        AppLogger::debug(QStringLiteral("WatchdogSyncService"),
                         QStringLiteral("加载缓存规则集失败: ") + errorText(failure));
        return;
    }
    // Also reached when no cache is stored.
    Q_EMIT changed();
}

} // namespace quillmarsh
