#pragma once

#include "data/services/store/store.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <functional>

namespace quillmarsh::bench {

// Writes `count` operation logs in one transaction, one a second up to now, the owner of each
// by its number: 20 rule names, the five first action types, every seventh a failure.
inline void fillOperationLogs(Store &store, int count, const std::function<QString(int)> &ownerOf) {
    const auto started = std::chrono::steady_clock::now();
    const DateTime first = DateTime::now().addSecs(-count);
    store.write([&] {
        const auto logs = store.operationLogs();
        for (int i = 0; i < count; ++i) {
            OperationLog log;
            log.uid = ownerOf(i);
            log.timestamp = first.addSecs(i);
            log.ruleName = QStringLiteral("Task %1 of the day").arg(i % 20, 2, 10, QLatin1Char('0'));
            log.ruleUuid = QStringLiteral("rule-%1").arg(i % 20);
            log.actionType = static_cast<ActionType>(i % 5);
            log.success = i % 7 != 0;
            log.sourcePath = QStringLiteral("/home/someone/Downloads/file-%1.pdf").arg(i);
            log.targetPath = QStringLiteral("/home/someone/Documents/sorted/file-%1.pdf").arg(i);
            log.message = QStringLiteral("moved");
            logs.put(log);
        }
    });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::fprintf(stderr, "built a store of %d operation logs in %lld ms\n", count,
                 static_cast<long long>(ms.count()));
}

} // namespace quillmarsh::bench
