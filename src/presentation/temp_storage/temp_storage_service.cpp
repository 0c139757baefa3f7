/*
 * Runs a storage task as one enabled system rule: a start clears leftover rules, makes the desktop
 * folder and adds the rule, and a stop deletes it. activeRuleUuid_ alone decides between idle and
 * active, and toggleStorage branches on it, whether called by a page or by the hotkey. init opens
 * the settings; until then changes to the configuration and hotkey stay in memory.
 * restoreActiveState rebuilds the state from the rules themselves, since the active task is not
 * kept in the settings, and it has to follow init, which would load the stored configuration over
 * the restored one.
 */
#include "presentation/temp_storage/temp_storage_service.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "data/services/settings_store.h"
#include "l10n/app_language.h"
#include "platform/desktop_notifications.h"
#include "platform/folder_exists.h"
#include "platform/global_hotkeys.h"
#include "platform/shell_folders.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QUuid>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("temp_storage");

QString key(const char *name) {
    return QString::fromLatin1(name);
}

// A shell folder the system does not name cannot be watched or written: the start fails.
QString requiredFolder(const QString &folder, const char *what) {
    if (folder.isEmpty()) {
        throw PlainMessageError(QStringLiteral("The %1 folder is unknown").arg(QLatin1String(what)));
    }
    return folder;
}

QString desktop() {
    return requiredFolder(platform::desktopFolder(), "desktop");
}

QString downloads() {
    return requiredFolder(platform::downloadsFolder(), "downloads");
}

bool isEnabledSystemRule(const Rule &rule) {
    return rule.isSystemRule && rule.isEnabled && !rule.isDeleted;
}

// Returns copies, so callers can delete rules while looping, whatever that does to the model's own
// list.
QList<Rule> enabledSystemRules(const RuleViewModel &model) {
    QList<Rule> found;
    for (const Rule &rule : model.rules()) {
        if (isEnabledSystemRule(rule)) {
            found.append(rule);
        }
    }
    return found;
}

// Raises HotkeyFormatError when the key does not resolve, before anything is registered.
platform::HotkeyChord chordOf(const TempStorageHotKey &hotKey) {
    return platform::HotkeyChord{hotKey.physicalUsageCode(), hotKey.modifiers};
}

// The notifications speak the window's language, as the page that starts the task does.
QString inWindowLanguage(const char *key) {
    return AppLanguage::instance().localizations().t(QString::fromLatin1(key));
}

void warn(const QString &message) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->warn(kModule, message);
    }
}

} // namespace

TempStorageService &TempStorageService::instance() {
    // The static is a pointer, so the service is not destroyed with the other statics at exit,
    // when objects it relies on may be gone.
    static TempStorageService *service = new TempStorageService();
    return *service;
}

// Defined here because unique_ptr needs the full SettingsStore type to delete it, and the header
// just declares the class.
TempStorageService::TempStorageService() = default;
TempStorageService::~TempStorageService() = default;

QString TempStorageService::_defaultTaskName() {
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString TempStorageService::storageFolderName(const QString &label, const QString &taskText) {
    QString safe = taskText;
    for (QChar &c : safe) {
        // The result has to be a single folder name: with a "/" left in, mkpath would create
        // nested folders. Label "L" and text "a/b" give "L_a_b".
        if (c == u'/' || c.category() == QChar::Other_Control) {
            c = u'_';
        }
    }
    return label + u'_' + safe;
}

Rule TempStorageService::buildSystemRule(const QString &label, const QString &taskText,
                                         const QString &storageFolder, const QStringList &sourceDirs) {
    Rule rule;
    rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // restoreActiveState reads the task text back out of this name with a pattern, so the
    // "[System] label: text" form must change in both places together.
    rule.name = QStringLiteral("[System] ") + label + QStringLiteral(": ") + taskText;
    rule.description = label + QStringLiteral(" auto rule");
    rule.isEnabled = true;
    rule.isSystemRule = true;
    rule.triggers = {RuleTriggerType::onCreated, RuleTriggerType::onModified};
    rule.sourceDirs = sourceDirs;
    // The storage folder lies on the desktop, which may itself be watched. The exclusion keeps
    // files already moved there from matching the rule again.
    ConditionItem exclusion;
    exclusion.type = ConditionType::pathExclude;
    exclusion.operator_ = ConditionOperator::notContains;
    exclusion.value = storageFolder;
    exclusion.label = QStringLiteral("排除路径");
    rule.conditions = {exclusion};
    // The move stays the first action, because restoreActiveState takes the storage folder from
    // the first action's destination.
    ActionItem move;
    move.type = ActionType::moveFile;
    move.destination = storageFolder;
    move.conflictStrategy = ConflictResolution::rename;
    rule.actions = {move};
    return rule;
}

QCoro::Task<void> TempStorageService::init() {
    // Both steps below dereference settings_, so the store has to exist first.
    settings_ = std::make_unique<SettingsStore>();
    _loadConfig();
    _registerSavedHotkey();
    co_return;
}

void TempStorageService::_loadConfig() {
    isCustomName_ = settings_->getBool(key(kIsCustomNameKey)).value_or(false);
    // The stored name counts only with the custom flag set. Otherwise a default name saved on an
    // earlier day would be used in place of today's date.
    taskName_ = isCustomName_ ? settings_->getString(key(kTaskNameKey)).value_or(_defaultTaskName())
                              : _defaultTaskName();
    fromDesktop_ = settings_->getBool(key(kFromDesktopKey)).value_or(true);
    fromDownloads_ = settings_->getBool(key(kFromDownloadsKey)).value_or(true);
    customPaths_ = settings_->getStringList(key(kCustomPathsKey)).value_or(QStringList());
}

// A stored hotkey that cannot be had now (no X server, taken by another program) leaves the
// program without it for this run; start-up goes on.
void TempStorageService::_registerSavedHotkey() {
    hotKey_.reset();
    // Set before the early returns, so the page learns about missing hotkey support even when no
    // hotkey is stored.
    hotkeyAvailable_ = platform::GlobalHotkeys::instance().isAvailable();
    if (!hotkeyAvailable_) {
        warn(QStringLiteral("全局快捷键不可用：桌面没有 X 服务器"));
    }
    const std::optional<QString> stored = settings_->getString(key(kHotkeyKey));
    if (!stored || stored->isEmpty()) {
        return;
    }
    TempStorageHotKey hotKey;
    try {
        hotKey = TempStorageHotKey::fromJson(*stored);
    } catch (const HotkeyFormatError &) {
        return;
    }
    // Kept before registering, so the hotkey is still known to the page when registration is
    // impossible or fails below.
    hotKey_ = hotKey;
    if (!hotkeyAvailable_) {
        return;
    }
    try {
        registerWithHandler(hotKey);
    } catch (const platform::HotkeyError &failure) {
        warn(QStringLiteral("临时收纳快捷键注册失败: ") + QString::fromUtf8(failure.what()));
    }
}

void TempStorageService::registerWithHandler(const TempStorageHotKey &hotKey) {
    // The handler captures this without a guard, which relies on the service living as long as the
    // process.
    platform::GlobalHotkeys::instance().registerHotkey(hotKey.identifier, chordOf(hotKey),
                                                       [this] { _onHotkeyTriggered(); });
}

QCoro::Task<void> TempStorageService::saveConfig(QStringList customPaths, bool fromDesktop,
                                                 bool fromDownloads, bool isCustomName, QString taskName) {
    customPaths_ = customPaths;
    fromDesktop_ = fromDesktop;
    fromDownloads_ = fromDownloads;
    isCustomName_ = isCustomName;
    taskName_ = taskName;
    // Without a store, before init, the values hold in memory until init loads the stored ones
    // over them. A task already running keeps the folders its rule was made with; new values count
    // from the next start.
    if (settings_) {
        settings_->setString(key(kTaskNameKey), taskName_);
        settings_->setBool(key(kIsCustomNameKey), isCustomName_);
        settings_->setBool(key(kFromDesktopKey), fromDesktop_);
        settings_->setBool(key(kFromDownloadsKey), fromDownloads_);
        settings_->setStringList(key(kCustomPathsKey), customPaths_);
    }
    co_return;
}

QCoro::Task<void> TempStorageService::setHotkey(TempStorageHotKey hotKey) {
    // The old hotkey is released first, so the new one may reuse its identifier or its key
    // combination.
    if (hotKey_) {
        platform::GlobalHotkeys::instance().unregisterHotkey(hotKey_->identifier);
    }
    hotKey_ = hotKey;
    if (settings_) {
        settings_->setString(key(kHotkeyKey), hotKey.toJson());
    }
    // Comes last and may raise to the awaiting caller. By then the hotkey is kept and stored, and
    // the next init tries to register it again.
    registerWithHandler(hotKey);
    co_return;
}

QCoro::Task<void> TempStorageService::unregisterHotkey() {
    if (!hotKey_) {
        co_return;
    }
    // The identifier is read from hotKey_, so the reset has to wait until after this call.
    platform::GlobalHotkeys::instance().unregisterHotkey(hotKey_->identifier);
    hotKey_.reset();
    if (settings_) {
        settings_->remove(key(kHotkeyKey));
    }
}

void TempStorageService::setHotkeyContext(RuleViewModel *ruleViewModel, UserViewModel *userViewModel) {
    contextRules_ = ruleViewModel;
    contextUser_ = userViewModel;
}

void TempStorageService::_onHotkeyTriggered() {
    // The context is held in QPointers, which turn null when a view model is destroyed; a key
    // press then does nothing. A task started this way gets the default label.
    if (contextRules_ && contextUser_) {
        startDetached(kModule, toggleStorage(contextRules_, contextUser_));
    }
}

// Raises when a chosen standard folder is unknown. The list is empty just when both switches are
// off and no custom path is set.
QStringList TempStorageService::watchedFolders() const {
    QStringList folders;
    if (fromDesktop_) {
        folders.append(desktop());
    }
    if (fromDownloads_) {
        folders.append(downloads());
    }
    folders.append(customPaths_);
    return folders;
}

// Returns true only for a successful start. False stands for a stop as well as a refused start;
// the latter leaves its reason in lastStartMessage_.
QCoro::Task<bool> TempStorageService::toggleStorage(RuleViewModel *ruleViewModel,
                                                    UserViewModel *userViewModel, QString tempStorageLabel) {
    if (status() == StorageStatus::idle) {
        QCoro::Task<bool> starting = _startStorage(ruleViewModel, userViewModel, tempStorageLabel);
        const bool started = co_await starting;
        if (started) {
            QCoro::Task<void> notifying = _showNotification(inWindowLanguage("tempStorageStarted"));
            co_await notifying;
        }
        Q_EMIT changed();
        co_return started;
    }
    QCoro::Task<void> stopping = _stopStorage(ruleViewModel);
    co_await stopping;
    QCoro::Task<void> notifying = _showNotification(inWindowLanguage("tempStorageStopped"));
    co_await notifying;
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<void> TempStorageService::removeEnabledSystemRules(RuleViewModel *ruleViewModel) {
    // The loop runs over a copied list that lives in the coroutine's frame, so it stays valid
    // across each co_await.
    for (const Rule &rule : enabledSystemRules(*ruleViewModel)) {
        QCoro::Task<void> deleting = ruleViewModel->deleteRule(rule.uuid);
        co_await deleting;
    }
}

QCoro::Task<bool> TempStorageService::_startStorage(RuleViewModel *ruleViewModel,
                                                    UserViewModel *userViewModel, QString label) {
    // Without a folder to watch the rule would take files from every folder other rules watch.
    const QStringList sources = watchedFolders();
    if (sources.isEmpty()) {
        lastStartMessage_ = QStringLiteral("请至少选择一个要收纳的文件夹");
        if (AppLogger *logger = AppLogger::instance()) {
            logger->error(kModule, QStringLiteral("临时收纳启动失败: ") + lastStartMessage_);
        }
        co_return false;
    }
    // Rules left from an earlier task would go on moving files into their own folder beside the
    // new rule, so they go first.
    QCoro::Task<void> removing = removeEnabledSystemRules(ruleViewModel);
    co_await removing;
    const QString trimmed = taskName_.trimmed();
    // A blank name falls back to the date. For "  a/b " the text is "a/b": the rule name shows it
    // unchanged, while the folder name ends in "a_b".
    const QString taskText = trimmed.isEmpty() ? _defaultTaskName() : trimmed;
    // The desktop is needed here even when it is not watched, so an unknown desktop folder ends
    // the start with an exception.
    const QString folder = QDir(desktop()).filePath(storageFolderName(label, taskText));
    // mkpath also succeeds for an existing folder, so a second task with the same label and text
    // goes on filling the first one's folder.
    if (!QDir().mkpath(folder)) {
        throw PlainMessageError(QStringLiteral("Cannot create the storage folder ") + folder);
    }
    Rule rule = buildSystemRule(label, taskText, folder, sources);
    // A null user view model counts as not logged in.
    const bool isLoggedIn = userViewModel && userViewModel->state().user().has_value();
    QCoro::Task<RuleCheck> adding = ruleViewModel->addRuleWithCheck(rule, isLoggedIn);
    const RuleCheck answer = co_await adding;
    // The status turns active here, after the rule was accepted; a refusal leaves the service idle
    // and passes the check's message to the page.
    if (answer.ok) {
        activeRuleUuid_ = rule.uuid;
        activeFolderPath_ = folder;
        lastStartMessage_.clear();
        if (AppLogger *logger = AppLogger::instance()) {
            logger->info(kModule, QStringLiteral("临时收纳已启动: ") + taskText);
        }
    } else {
        lastStartMessage_ = answer.message;
        if (AppLogger *logger = AppLogger::instance()) {
            logger->error(kModule, QStringLiteral("临时收纳启动失败: ") + answer.message);
        }
    }
    co_return answer.ok;
}

QCoro::Task<void> TempStorageService::_stopStorage(RuleViewModel *ruleViewModel) {
    if (activeRuleUuid_) {
        // A copy, so the uuid stays valid while the deletion is suspended, even if the member
        // changes meanwhile.
        const QString uuid = *activeRuleUuid_;
        QCoro::Task<void> deleting = ruleViewModel->deleteRule(uuid);
        co_await deleting;
        // Cleared after the deletion: if deleteRule raises, the status stays active and the next
        // toggle tries to stop again.
        activeRuleUuid_.reset();
        activeFolderPath_.reset();
    }
    // Also removes enabled system rules other than the recorded one, which would otherwise keep
    // moving files after the stop.
    QCoro::Task<void> removing = removeEnabledSystemRules(ruleViewModel);
    co_await removing;
}

QCoro::Task<void> TempStorageService::_showNotification(QString body) {
    // A notification that cannot be shown must not turn a finished start or stop into a failure,
    // so errors end here and toggleStorage still emits changed.
    try {
        QCoro::Task<void> showing = platform::DesktopNotifications::show(QStringLiteral("Quillmarsh"), body);
        co_await showing;
    } catch (...) {
        AppLogger::debug(kModule, QStringLiteral("通知发送失败: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> TempStorageService::restoreActiveState(RuleViewModel *ruleViewModel) {
    const QList<Rule> systemRules = enabledSystemRules(*ruleViewModel);
    if (!systemRules.isEmpty()) {
        // One task can be active, so the last rule in the list wins: of A, B and C, C is kept
        // while A and B are deleted.
        const Rule kept = systemRules.last();
        for (const Rule &rule : systemRules) {
            if (rule.uuid != kept.uuid) {
                QCoro::Task<void> deleting = ruleViewModel->deleteRule(rule.uuid);
                co_await deleting;
            }
        }
        const std::optional<QString> folder =
            kept.actions.isEmpty() ? std::nullopt : kept.actions.first().destination;
        // A rule whose folder is gone, or that has no destination, cannot be resumed; it is
        // deleted below and the service ends up idle.
        if (folder && platform::folderExists(*folder)) {
            static const QRegularExpression systemName(QStringLiteral("\\[System\\] .+: (.+)"));
            static const QRegularExpression olderName(QStringLiteral("\\[系统\\] 临时收纳: (.+)"));
            QRegularExpressionMatch match = systemName.match(kept.name);
            if (!match.hasMatch()) {
                match = olderName.match(kept.name);
            }
            // "[System] L: report" gives back "report". A name that fits neither pattern leaves
            // taskName_ as it was.
            if (match.hasMatch()) {
                taskName_ = match.captured(1);
            }
            const QString desktopFolder = platform::desktopFolder();
            const QString downloadsFolder = platform::downloadsFolder();
            // The empty check keeps a folder the system does not name from counting as watched.
            fromDesktop_ = !desktopFolder.isEmpty() && kept.sourceDirs.contains(desktopFolder);
            fromDownloads_ = !downloadsFolder.isEmpty() && kept.sourceDirs.contains(downloadsFolder);
            customPaths_.clear();
            for (const QString &source : kept.sourceDirs) {
                // Whatever is neither standard folder becomes a custom path: a rule on the desktop
                // and /data/in sets fromDesktop_, clears fromDownloads_ and leaves /data/in here.
                // These values are not written to the settings.
                if (source != desktopFolder && source != downloadsFolder) {
                    customPaths_.append(source);
                }
            }
            activeRuleUuid_ = kept.uuid;
            activeFolderPath_ = folder;
            co_return;
        }
        QCoro::Task<void> deleting = ruleViewModel->deleteRule(kept.uuid);
        co_await deleting;
    }
    // Reached without an enabled system rule or after the kept one was deleted; either way no task
    // is active.
    activeRuleUuid_.reset();
    activeFolderPath_.reset();
}

} // namespace quillmarsh
