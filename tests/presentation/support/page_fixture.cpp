/*
 * Puts real log records, rules and files in place for the page tests and reads back what the pages
 * stored. Records go into the process's one store and outlast a single test unless something
 * deletes them, while relative file work happens in folder_, which newFolder swaps for a fresh
 * one. Rules reach the pages either by repository writes followed by a load of the root rule view
 * model, or by a save through that view model. Calls that start a task wait for it, so the result
 * can be checked on return.
 */
#include "presentation/support/page_fixture.h"

#include "core/user_context.h"
#include "data/repositories/library_repository.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "data/services/settings_store.h"
#include "data/store_fixture.h"
#include "presentation/root_objects.h"
#include "presentation/support/page_roots.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/view_models/rule_view_model.h"
#include "services/engine/rule_engine.h"
#include "support/await_task.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace quillmarsh::test {

// The folder exists from the start, so moveRealFile and replaceRules work without a newFolder call
// first.
PageFixture::PageFixture(QObject *parent) : QObject(parent), folder_(std::make_unique<TempFolder>()) {}

PageFixture::~PageFixture() = default;

void PageFixture::clearLogs() {
    LogRepository(DatabaseService::instance().store()).clearAllLogs(UserContext::kGuest);
}

qint64 PageFixture::putLog(const QString &ruleName, bool success, const QString &actionType,
                           const QString &sourcePath, const QDateTime &at, const QString &errorMessage) {
    OperationLog log;
    log.uid = UserContext::kGuest;
    log.ruleName = ruleName;
    log.success = success;
    // A starting value, which enumFromName may replace with the type that actionType names.
    log.actionType = ActionType::moveFile;
    enumFromName(actionType, log.actionType);
    log.sourcePath = sourcePath;
    log.timestamp = DateTime::fromQDateTime(at);
    // With an empty message, the default argument, the field stays as OperationLog constructs it.
    if (!errorMessage.isEmpty()) {
        log.errorMessage = errorMessage;
    }
    Store &store = DatabaseService::instance().store();
    // The lambda captures log by reference because the id returned below is read from that same
    // object after put.
    store.write([&] { store.operationLogs().put(log); });
    return log.id;
}

QVariantMap PageFixture::moveRealFile(const QString &name) {
    const QString source = folder_->write(QStringLiteral("in/") + name, "content");
    Rule rule = makeRule(QStringLiteral("page-move"), UserContext::kGuest);
    rule.name = QStringLiteral("page-move");
    ActionItem move;
    move.destination = folder_->mkdir(QStringLiteral("out"));
    rule.actions = {move};
    ExecuteRuleOptions options;
    options.uid = UserContext::kGuest;
    awaitTask(RuleEngine::instance().executeRule(source, rule, options));
    // The target is worked out from the destination and the name, not taken from the run: "a.txt"
    // gives in/a.txt as source and out/a.txt as target, both under folder_. Whether the file
    // arrived is for the caller to check.
    return {{QStringLiteral("source"), source}, {QStringLiteral("target"), QDir(*move.destination).filePath(name)}};
}

QString PageFixture::newFolder() {
    // The new folder is made before the old TempFolder is destroyed, so the two cannot share a
    // path; paths handed out earlier still point into the old one.
    folder_ = std::make_unique<TempFolder>();
    return folder_->path();
}

QString PageFixture::write(const QString &path, int size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Opening for writing truncates a file that is already there, so the result holds exactly size
    // bytes, or none for 0.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray(size, 'x'));
    }
    return path;
}

QString PageFixture::mkdir(const QString &path) {
    QDir().mkpath(path);
    return path;
}

bool PageFixture::exists(const QString &path) {
    return QFileInfo::exists(path);
}

QString PageFixture::readText(const QString &path) {
    return QString::fromUtf8(readFile(path));
}

double PageFixture::storedColumnWidth(const QString &column) {
    // A second manager over a store object of its own shows what was saved, not what the running
    // ThemeManager holds in memory.
    ThemeManager restarted;
    awaitTask(restarted.init(std::make_unique<SettingsStore>()));
    return restarted.logColumnWidth(column);
}

void PageFixture::catchWebAddresses() {
    for (const char *scheme : {"http", "https"}) {
        // Qt calls the handler by this name, so openWebAddress has to remain a slot that takes one
        // QUrl.
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openWebAddress");
    }
}

void PageFixture::replaceRules(const QStringList &names) {
    RuleRepository rules(DatabaseService::instance().store());
    for (const Rule &rule : rules.getAllRules(UserContext::kGuest)) {
        rules.deleteRuleByUuid(rule.uuid, UserContext::kGuest);
    }
    int64_t priority = 1;
    for (const QString &name : names) {
        Rule rule;
        rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        rule.uid = UserContext::kGuest;
        rule.name = name;
        // Priorities follow the order of the names from 1: for "A", "B" rule A gets 1 and B gets
        // 2.
        rule.priority = priority++;
        rule.sourceDirs = {mkdir(folder_->path() + "/rules/" + name)};
        rules.saveRule(rule);
    }
    // The repository writes went past the view model, so it has to load again before the pages can
    // show the new rules.
    awaitTask(exposePageRoots().ruleViewModel()->loadRules());
}

QString PageFixture::putRule(const QString &name, const QString &description) {
    // The owner is whoever is the current user at the call, not always the guest as in
    // replaceRules. The uuid is made here so that it can be returned after the save.
    Rule rule = makeRule(QUuid::createUuid().toString(QUuid::WithoutBraces), UserContext::instance().uid());
    rule.name = name;
    rule.description = description;
    rule.isEnabled = true;
    awaitTask(exposePageRoots().ruleViewModel()->saveRuleDirect(rule));
    return rule.uuid;
}

void PageFixture::putConditionTemplate(const QString &owner, const QString &name, const QString &conditionsJson) {
    Rule record;
    record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.uid = owner;
    record.name = name;
    record.conditionsJson = conditionsJson;
    // The JSON text is stored as given, without being parsed here, and no view model is asked to
    // load again.
    LibraryRepository(DatabaseService::instance().store()).saveConditionTemplate(record);
}

} // namespace quillmarsh::test
