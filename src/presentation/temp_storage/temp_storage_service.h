#pragma once

#include "data/models/rule.h"
#include "presentation/temp_storage/temp_storage_hotkey.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcoroqmltask.h>

#include <memory>
#include <optional>

namespace quillmarsh {

class RuleViewModel;
class SettingsStore;
class UserViewModel;

enum class StorageStatus { idle, active };

// The temporary storage mode: while a task runs, one system rule moves every new or changed
// file of the watched folders into one folder on the desktop. The service keeps the mode's
// configuration and hotkey and starts and ends tasks; the rule engine moves the files.
// "changed" tells every start attempt and every stop.
class TempStorageService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString taskName READ taskName NOTIFY changed)
    Q_PROPERTY(bool isCustomName READ isCustomName NOTIFY changed)
    Q_PROPERTY(bool fromDesktop READ fromDesktop NOTIFY changed)
    Q_PROPERTY(bool fromDownloads READ fromDownloads NOTIFY changed)
    Q_PROPERTY(QStringList customPaths READ customPaths NOTIFY changed)
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(QString activeFolderPath READ activeFolderText NOTIFY changed)
    Q_PROPERTY(QString lastStartMessage READ lastStartMessage NOTIFY changed)
    Q_PROPERTY(bool hotkeyAvailable READ hotkeyAvailable NOTIFY changed)
public:
    static constexpr const char *kDefaultLabel = "临时收纳";

    // The one service of the process, made on first use.
    static TempStorageService &instance();
    ~TempStorageService() override;

    QCoro::Task<void> init();
    QCoro::Task<void> saveConfig(QStringList customPaths, bool fromDesktop, bool fromDownloads,
                                 bool isCustomName, QString taskName);
    QCoro::Task<bool> toggleStorage(RuleViewModel *ruleViewModel, UserViewModel *userViewModel,
                                    QString tempStorageLabel = QString::fromUtf8(kDefaultLabel));
    QCoro::Task<void> setHotkey(TempStorageHotKey hotKey);
    QCoro::Task<void> unregisterHotkey();
    void setHotkeyContext(RuleViewModel *ruleViewModel, UserViewModel *userViewModel);
    QCoro::Task<void> restoreActiveState(RuleViewModel *ruleViewModel);

    const QString &taskName() const { return taskName_; }
    bool isCustomName() const { return isCustomName_; }
    bool fromDesktop() const { return fromDesktop_; }
    bool fromDownloads() const { return fromDownloads_; }
    const QStringList &customPaths() const { return customPaths_; }
    const std::optional<TempStorageHotKey> &hotKey() const { return hotKey_; }
    const std::optional<QString> &activeRuleUuid() const { return activeRuleUuid_; }
    const std::optional<QString> &activeFolderPath() const { return activeFolderPath_; }
    StorageStatus status() const { return activeRuleUuid_ ? StorageStatus::active : StorageStatus::idle; }
    bool isActive() const { return status() == StorageStatus::active; }
    // Why the last start failed, for the page; empty after a successful one.
    const QString &lastStartMessage() const { return lastStartMessage_; }
    // False where the desktop offers no global hotkeys (no X server).
    bool hotkeyAvailable() const { return hotkeyAvailable_; }

    // The local date as yyyyMMdd.
    static QString _defaultTaskName();
    // The rule a start stores, for the given folders and names.
    static Rule buildSystemRule(const QString &label, const QString &taskText, const QString &storageFolder,
                                const QStringList &sourceDirs);
    // The storage folder's name: "/" and control characters of the task text become "_".
    static QString storageFolderName(const QString &label, const QString &taskText);

    static constexpr const char *kTaskNameKey = "temp_storage_task_name";
    static constexpr const char *kIsCustomNameKey = "temp_storage_is_custom_name";
    static constexpr const char *kFromDesktopKey = "temp_storage_from_desktop";
    static constexpr const char *kFromDownloadsKey = "temp_storage_from_downloads";
    static constexpr const char *kCustomPathsKey = "temp_storage_custom_paths";
    static constexpr const char *kHotkeyKey = "temp_storage_hotkey";

Q_SIGNALS:
    void changed();

private:
    TempStorageService();
    void _loadConfig();
    void _registerSavedHotkey();
    void registerWithHandler(const TempStorageHotKey &hotKey);
    QCoro::Task<bool> _startStorage(RuleViewModel *ruleViewModel, UserViewModel *userViewModel,
                                    QString label);
    QCoro::Task<void> _stopStorage(RuleViewModel *ruleViewModel);
    QCoro::Task<void> removeEnabledSystemRules(RuleViewModel *ruleViewModel);
    QStringList watchedFolders() const;
    QCoro::Task<void> _showNotification(QString body);
    void _onHotkeyTriggered();
    QString activeFolderText() const { return activeFolderPath_.value_or(QString()); }

    QString taskName_;
    bool isCustomName_ = false;
    bool fromDesktop_ = true;
    bool fromDownloads_ = true;
    QStringList customPaths_;
    std::optional<TempStorageHotKey> hotKey_;
    std::optional<QString> activeRuleUuid_;
    std::optional<QString> activeFolderPath_;
    QString lastStartMessage_;
    bool hotkeyAvailable_ = true;
    std::unique_ptr<SettingsStore> settings_;
    QPointer<RuleViewModel> contextRules_;
    QPointer<UserViewModel> contextUser_;
};

} // namespace quillmarsh
