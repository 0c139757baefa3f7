/*
 * Builds the interface's root objects once over real services and a cloud server running in this
 * process, and fills the store with sample rows for the pages. exposePageRoots and pageCloud each
 * keep their object in a function-local static, so the first call does the work and later calls
 * return the same object. The sample functions write for the guest user straight through the store
 * and its repositories. putSampleWorkspace then makes the rule view model load the result, whereas
 * putSampleLogs only writes.
 */
#include "presentation/support/page_roots.h"

#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/user_context.h"
#include "data/services/api/api_client.h"
#include "data/repositories/library_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "local_cloud_server.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/root_objects.h"
#include "presentation/support/workspace_samples.h"
#include "support/await_task.h"
#include "support/process_services.h"
#include "services/recent_paths_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace quillmarsh::test {

// The server is held by a pointer that is never deleted, so no static destructor takes it down at
// exit. Its data folder is a static too and lasts until the process ends.
localcloud::LocalCloudServer &pageCloud() {
    static localcloud::LocalCloudServer *cloud = [] {
        static QTemporaryDir state;
        localcloud::LocalCloudOptions options;
        options.dataFolder = state.path();
        auto *made = new localcloud::LocalCloudServer(options);
        // A result of 0 means that the server is not listening; the process ends at once, because
        // the API client would have no address to talk to.
        if (made->start() == 0) {
            qFatal("the stand-in of the cloud does not listen");
        }
        // The base URL is read only after start has succeeded, when the server listens.
        ApiClientSettings settings{made->apiBaseUrl(), RequestTimeouts{}};
        // Only the receive timeout is changed, so an answer that never comes costs a test five
        // seconds; the other timeouts keep their defaults.
        settings.timeouts.receive = std::chrono::seconds(5);
        awaitTask(ApiClient::initialize(std::make_shared<SecureTokenStorage>(), settings));
        return made;
    }();
    return *cloud;
}

// The order of the steps matters: logging, application info and the process services come up
// first, then the cloud with its API client, and the root objects last, since they are built over
// all of these. Nothing run inside the initialiser may call exposePageRoots again, as re-entering
// the initialisation of a static is undefined. The root objects are never deleted, so the
// reference stays valid to the end of the process.
RootObjects &exposePageRoots() {
    static RootObjects *roots = [] {
        QCoro::waitFor(AppLogger::init());
        QCoro::waitFor(AppInfo::init());
        processServices();
        pageCloud();
        auto *made = new RootObjects();
        made->exposeToInterface();
        WorkspaceSamples::exposeToInterface();
        return made;
    }();
    return *roots;
}

// Clears nothing beforehand, so a second call writes the same six samples once more.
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
        // An empty string in the table means no value: the target stays unset for the failed unzip
        // and the deletion, and the error below is set only for the unzip.
        if (*sample.target) {
            log.targetPath = QString::fromUtf8(sample.target);
        }
        if (*sample.error) {
            log.errorMessage = QString::fromUtf8(sample.error);
        }
        log.actionType = sample.type;
        log.success = sample.success;
        log.undone = sample.undone;
        // The records lie seven minutes apart, counted back from one reading of the clock: the
        // first is at now, the second 420 seconds earlier and the sixth 35 minutes earlier.
        log.timestamp = DateTime::fromQDateTime(now.addSecs(-60 * 7 * age++));
        store.write([&] { store.operationLogs().put(log); });
    }
}

namespace {

// A path of the samples under a temporary folder that lives as long as the process.
QString samplePath(const QString &name) {
    static QTemporaryDir root;
    return root.path() + "/" + name;
}

// Unlike samplePath, which only names a path, this also creates the folder. Asking again for an
// existing folder does no harm, so rules, files and common folders can share one.
QString sampleFolder(const QString &name) {
    const QString path = samplePath(name);
    QDir().mkpath(path);
    return path;
}

// Rules, templates, protection rules and file type groups are all Rule records, told apart by
// kind. Each call draws a new uuid, so items with equal names remain separate.
Rule newItem(RuleKind kind, const QString &name) {
    Rule item;
    item.kind = kind;
    item.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.uid = UserContext::kGuest;
    item.name = name;
    return item;
}

ActionItem moveTo(const QString &folder) {
    ActionItem move;
    move.destination = folder;
    return move;
}

void putSampleRules() {
    struct Sample {
        const char *name, *source, *extension, *destination;
        bool enabled, missingSource;
    };
    // "Sort in place" moves into a folder inside the one it watches: a manual run warns first.
    const Sample samples[] = {
        {"整理下载", "Downloads", "pdf", "Sorted", true, false},
        {"Photos by year", "Pictures", "jpg", "Sorted", false, false},
        {"Archives", "gone", "zip", "Sorted", true, true},
        {"Sort in place", "Inbox", "txt", "Inbox/Sorted", true, false},
    };
    RuleRepository rules(DatabaseService::instance().store());
    int64_t priority = 1;
    for (const Sample &sample : samples) {
        Rule rule = newItem(RuleKind::autoSort, QString::fromUtf8(sample.name));
        rule.isEnabled = sample.enabled;
        rule.priority = priority++;
        const QString name = QString::fromUtf8(sample.source);
        // For the missing source only the path is made up: "gone" is never created, which is what
        // gives the list a rule on a folder that does not exist.
        const QString source = sample.missingSource ? samplePath(name) : sampleFolder(name);
        rule.sourceDirs = {source};
        // The metadata repeats the path held in sourceDirs and adds the subfolder choice, so the
        // two fields have to be changed together.
        rule.sourceDirsMeta = QStringLiteral(R"([{"path":"%1","includeSubfolders":true}])").arg(source);
        ConditionItem condition;
        condition.type = ConditionType::extensionFilter;
        condition.value = QString::fromUtf8(sample.extension);
        rule.conditions = {condition};
        // The destination is created for every sample, even where the source is missing.
        rule.actions = {moveTo(sampleFolder(QString::fromUtf8(sample.destination)))};
        rules.saveRule(rule);
    }
}

// Files for a manual run of the first rule to move.
void putSampleFiles() {
    // Both names end in pdf and lie in Downloads, so they match the source and the extension of
    // the first sample rule. Opening for writing is enough to create them, empty.
    for (const QString &name : {QStringLiteral("report.pdf"), QStringLiteral("invoice.pdf")}) {
        QFile file(sampleFolder(QStringLiteral("Downloads")) + "/" + name);
        file.open(QIODevice::WriteOnly);
    }
}

void putSampleLibrary() {
    LibraryRepository library(DatabaseService::instance().store());
    Rule documents = newItem(RuleKind::conditionTemplate, QStringLiteral("Office documents"));
    documents.description = QStringLiteral("PDF or Word files");
    // Condition templates carry their conditions as JSON text, whereas the sample rules above fill
    // the conditions list.
    documents.conditionsJson = QStringLiteral(
        R"([{"type":"ext","label":"condTypeExt","op":"equals","value":"pdf,docx","isGroup":false,"exclude":false}])");
    library.saveConditionTemplate(documents);
    Rule large = newItem(RuleKind::conditionTemplate, QStringLiteral("大文件"));
    large.conditionsJson = QStringLiteral(
        R"([{"type":"size","label":"condTypeSize","op":"greaterThan","value":"100MB","isGroup":false,"exclude":false}])");
    library.saveConditionTemplate(large);

    Rule archive = newItem(RuleKind::actionTemplate, QStringLiteral("Move to archive"));
    archive.actions = {moveTo(sampleFolder("Archive"))};
    library.saveActionTemplate(archive);

    // The meaning of target depends on the type: this rule leaves watchdogType at its default and
    // names a folder, while the next one sets the file type and lists extensions in the same
    // field.
    Rule guardFolder = newItem(RuleKind::watchdog, QStringLiteral("Projects"));
    guardFolder.target = sampleFolder("Projects");
    guardFolder.description = QStringLiteral("Work in progress");
    library.saveWatchdogRule(guardFolder);
    Rule guardFiles = newItem(RuleKind::watchdog, QStringLiteral("Installers"));
    guardFiles.watchdogType = WatchdogType::file;
    guardFiles.target = QStringLiteral(".exe, .msi");
    library.saveWatchdogRule(guardFiles);

    Rule ebooks = newItem(RuleKind::fileTypeGroup, QStringLiteral("电子书"));
    // Extensions in a group are written with a leading dot, unlike the bare "pdf" in the
    // conditions.
    ebooks.extensions = {".epub", ".mobi", ".azw3"};
    library.saveCustomFileTypeGroup(ebooks);
    Rule raw = newItem(RuleKind::fileTypeGroup, QStringLiteral("RAW photos"));
    raw.extensions = {".cr2", ".nef", ".arw", ".dng"};
    library.saveCustomFileTypeGroup(raw);

    for (const QString &name : {QStringLiteral("Invoices"), QStringLiteral("Projects")}) {
        // Common folders are kept by RecentPathsService rather than by the library repository.
        // Projects is the same folder that the protection rule above guards.
        RecentPathsService::instance().addPath(sampleFolder(name));
    }
}

} // namespace

void putSampleWorkspace() {
    putSampleRules();
    putSampleFiles();
    putSampleLibrary();
    // Loading comes last, since rules stored after it would not be in the view model's list. Only
    // the rule view model is loaded again here.
    awaitTask(exposePageRoots().ruleViewModel()->loadRules());
}

} // namespace quillmarsh::test
