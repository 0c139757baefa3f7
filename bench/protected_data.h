#pragma once

// A temporary data folder with the program's store, the built-in protection rules every
// installation has, the protection check over them and the repository of the moves' intents, as
// the benchmarks of moves and of the engine use them.

#include "core/user_context.h"
#include "data/presets/preset_seeder.h"
#include "data/repositories/intent_repository.h"
#include "data/services/database_service.h"
#include "services/actions/protection_gate.h"
#include "services/protection/watchdog_service.h"

#include <QDir>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quillmarsh::bench {

const QString kUser = QStringLiteral("bench");

struct ProtectedData {
    ProtectedData() {
        qputenv("LOCALAPPDATA", root.filePath(QStringLiteral("appdata")).toUtf8());
        QDir().mkpath(root.filePath(QStringLiteral("appdata")));
        UserContext::instance().setCurrentUid(kUser);
        db.init();
        // Every installation has the built-in protection rules; the check runs against them all.
        QCoro::waitFor(PresetSeeder(db.store()).seedWatchdogRulesForUser());
        watchdog = std::make_unique<WatchdogService>(db);
        // As the program runs it: a rename's record is stored with its intent ahead of it.
        intents = std::make_unique<IntentRepository>(db.store());
    }

    // The protection the program's steps answer to, over these rules.
    WatchdogProtection protection() const { return protectionOf(*watchdog); }

    QTemporaryDir root;
    DatabaseService db;
    std::unique_ptr<WatchdogService> watchdog;
    std::unique_ptr<IntentRepository> intents;
};

} // namespace quillmarsh::bench
