// The cached cloud protection ruleset: a valid cache notifies once, a faulty one only leaves
// a developer line.
#include "services/cloud/watchdog_sync_service.h"

#include "data/services/settings_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// Kept outside any function because Qt's message handler is a plain function pointer and can't
// carry captured state.
QStringList developerLines;

void collect(QtMsgType, const QMessageLogContext &, const QString &message) {
    developerLines.append(message);
}

// A valid ruleset with awkward but allowed members: a null changelog and a publishing date that is
// no date. The faulty caches are made from it by changing one thing each.
Json ruleset() {
    return {{"id", "rs-1"},
            {"version", "3"},
            {"rules", Json::array({{{"id", "r1"},
                                    {"name", "系统目录"},
                                    {"type", "dir"},
                                    {"patterns", {"C:\\Windows\\*"}},
                                    {"action", "block"},
                                    {"priority", 5}}})},
            {"signature", "sig"},
            {"changelog", nullptr},
            {"publishAt", "not a date"}};
}

// Creates the service over the cache text and runs the loop until it notified or wrote its
// failure line; answers the number of notifications.
int loadOutcome(const std::optional<QString> &cache) {
    // The cache has to be in the settings before the service exists, since creating the service is
    // what sets off the loading.
    SettingsStore settings;
    if (cache) {
        settings.setString("watchdog_ruleset_cache", *cache);
    } else {
        settings.remove("watchdog_ruleset_cache");
    }
    developerLines.clear();
    // The failure line is a debug message of this category; without the rule it would be filtered
    // out before it reached the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("quillmarsh.steps.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    WatchdogSyncService service;
    // The spy can only be attached once the service exists, so the notification has to come later,
    // from the event loop, and not from the constructor.
    QSignalSpy changed(&service, &WatchdogSyncService::changed);
    const QDeadlineTimer bound(std::chrono::seconds(30));
    // Either outcome ends the wait. A timeout also ends it and answers 0, the same as a faulty
    // cache.
    while (changed.isEmpty() && developerLines.filter("加载缓存规则集失败: ").isEmpty() && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    qInstallMessageHandler(previous);
    return static_cast<int>(changed.count());
}

TEST(WatchdogSyncService, AValidOrMissingCacheNotifiesOnce) {
    EXPECT_EQ(loadOutcome(std::nullopt), 1);
    // A rule without "description" and "enabled" is valid.
    EXPECT_EQ(loadOutcome(QString::fromStdString(ruleset().dump())), 1);
}

TEST(WatchdogSyncService, AFaultyCacheOnlyLeavesTheDeveloperLine) {
    Json wrongType = ruleset();
    // The number 5 becomes the text "5": right member, wrong type, deep inside a rule.
    wrongType["rules"][0]["priority"] = "5";
    Json missing = ruleset();
    missing.erase("signature");
    for (const QString &cache : {QString("not json"), QString::fromStdString(wrongType.dump()),
                                 QString::fromStdString(missing.dump())}) {
        EXPECT_EQ(loadOutcome(cache), 0) << cache.toStdString();
        // The count of 0 alone would also fit a timeout; the single failure line proves that the
        // cache was read and refused.
        EXPECT_EQ(developerLines.filter("加载缓存规则集失败: ").size(), 1) << cache.toStdString();
    }
}

} // namespace
