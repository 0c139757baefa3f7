#pragma once

#include "operation_log_filler.h"

#include "app/composition_root.h"
#include "data/services/database_service.h"

#include <QTemporaryDir>

#include <memory>

namespace quillmarsh::bench {

// The program's services over a fresh data folder, 1,000,000 records written once per run in
// one transaction: one record a second up to now, 3 owners in turn ("guest" is the one shown).
// The caller makes its application object first.
struct MillionLogStore {
    static constexpr int kRecords = 1000000;

    QTemporaryDir dir;
    std::unique_ptr<CompositionRoot> root;

    MillionLogStore() {
        qputenv("LOCALAPPDATA", dir.path().toUtf8());
        root = std::make_unique<CompositionRoot>();
        fillOperationLogs(root->database().store(), kRecords, [](int i) {
            return i % 3 == 0 ? QStringLiteral("guest") : QStringLiteral("user-%1").arg(i % 3);
        });
    }
};

inline MillionLogStore &millionLogStore() {
    static MillionLogStore store;
    return store;
}

} // namespace quillmarsh::bench
