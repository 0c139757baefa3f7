#include "presentation/support/page_roots.h"

#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/user_context.h"
#include "data/services/api/api_client.h"
#include "data/services/database_service.h"
#include "presentation/root_objects.h"
#include "presentation/support/workspace_samples.h"
#include "support/await_task.h"
#include "support/process_services.h"

#include <QDateTime>

#include <memory>

namespace quillmarsh::test {

RootObjects &exposePageRoots() {
    static RootObjects *roots = [] {
        QCoro::waitFor(AppLogger::init());
        QCoro::waitFor(AppInfo::init());
        processServices();
        // No cloud: a closed loopback port answers every request with a connection error.
        awaitTask(ApiClient::initialize(std::make_shared<SecureTokenStorage>(),
                                        ApiClientSettings{QStringLiteral("http://127.0.0.1:9"), RequestTimeouts{}}));
        auto *made = new RootObjects();
        made->exposeToInterface();
        WorkspaceSamples::exposeToInterface();
        return made;
    }();
    return *roots;
}

void putSampleLogs() {
    struct Sample {
        const char *rule, *file, *target, *error;
        ActionType type;
        bool success, undone;
    };
    const Sample samples[] = {
        {"整理下载", "/home/user/Downloads/report-2026.pdf", "/home/user/Documents/Reports/report-2026.pdf", "",
         ActionType::moveFile, true, false},
        {"Photos", "/home/user/Desktop/IMG_2041.jpg", "/home/user/Pictures/2026/IMG_2041.jpg", "",
         ActionType::copyFile, true, false},
        {"Archives", "/home/user/Downloads/setup.zip", "", "rename /home/user/Downloads/setup.zip: Permission denied",
         ActionType::unzip, false, false},
        {"Rename scans", "/home/user/Scans/scan001.png", "/home/user/Scans/Invoice 0042.png", "",
         ActionType::renameFile, true, true},
        {"Cleanup", "/home/user/Desktop/old.tmp", "", "", ActionType::deleteFile, true, false},
        {"Backups", "/home/user/Projects/site", "/home/user/Backups/site.zip", "", ActionType::compress, true, false},
    };
    Store &store = DatabaseService::instance().store();
    const QDateTime now = QDateTime::currentDateTime();
    int age = 0;
    for (const Sample &sample : samples) {
        OperationLog log;
        log.uid = UserContext::kGuest;
        log.ruleName = QString::fromUtf8(sample.rule);
        log.sourcePath = QString::fromUtf8(sample.file);
        if (*sample.target) {
            log.targetPath = QString::fromUtf8(sample.target);
        }
        if (*sample.error) {
            log.errorMessage = QString::fromUtf8(sample.error);
        }
        log.actionType = sample.type;
        log.success = sample.success;
        log.undone = sample.undone;
        log.timestamp = DateTime::fromQDateTime(now.addSecs(-60 * 7 * age++));
        store.write([&] { store.operationLogs().put(log); });
    }
}

} // namespace quillmarsh::test
