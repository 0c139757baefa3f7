#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The scope step of the rule wizard: its source folders (quick-add buttons, the table, the add
// row, drops) and how the rule starts (event triggers and wait, interval, calendar, the next run).
// It holds no rule data: the drawer hands it its values (setInputs) and each change is reported
// as a whole new value through the *Reported signals.
class RuleScopeStepState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the wizard drawer")
    Q_PROPERTY(QVariantList folders READ folders NOTIFY inputsChanged)
    Q_PROPERTY(QStringList triggers READ triggers NOTIFY inputsChanged)
    Q_PROPERTY(int debounce READ debounceShown NOTIFY inputsChanged)
    Q_PROPERTY(QString triggerMode READ triggerMode NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap scheduleConfig READ scheduleConfig NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList quickAddEntries READ quickAddEntries NOTIFY quickAddEntriesChanged)
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)
    // The panels' shown values.
    Q_PROPERTY(QVariantMap intervalView READ intervalView NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap calendarView READ calendarView NOTIFY inputsChanged)
public:
    explicit RuleScopeStepState(QObject *parent = nullptr);

    void setInputs(const QVariantList &folders, const QStringList &triggers, double debounce,
                   const QString &triggerMode, const QVariantMap &scheduleConfig);
    const QVariantList &folders() const { return folders_; }
    const QStringList &triggers() const { return triggers_; }
    int debounceShown() const { return static_cast<int>(debounce_); }
    const QString &triggerMode() const { return triggerMode_; }
    const QVariantMap &scheduleConfig() const { return scheduleConfig_; }
    bool dragging() const { return dragging_; }
    void setDragging(bool dragging);

    // --- folders ---
    // The quick-add list, built again each time the step is shown: six shell folders, the chat
    // applications' folders found, the user's recent folders; {"path", "label", "icon"}, a
    // separator without path.
    Q_INVOKABLE void initCommonDirectories();
    const QVariantList &quickAddEntries() const { return quickAddEntries_; }
    // {"enabled", "listed", "exists"} of a quick-add path now.
    Q_INVOKABLE QVariantMap quickAddState(const QString &path) const;
    Q_INVOKABLE void addCommonDirectory(const QString &path);
    // The folder picker's answer (read against the folders of that moment).
    Q_INVOKABLE void handleCustomAdd(const QString &path);
    Q_INVOKABLE void setIncludeSubfolders(int index, bool include);
    Q_INVOKABLE void removeFolder(int index);
    Q_INVOKABLE static bool includesSubfolders(const QVariantMap &entry);
    // Dropped paths (local files or file URLs) in their order; shows the Part's notices.
    Q_INVOKABLE void handleDroppedFiles(const QStringList &paths);
    Q_INVOKABLE static QString truncatePath(const QString &path);

    // --- triggers ---
    Q_INVOKABLE void chooseMode(const QString &mode);
    Q_INVOKABLE void pressTrigger(const QString &word);
    Q_INVOKABLE void setWait(int seconds);
    Q_INVOKABLE void setIntervalValue(int value);
    Q_INVOKABLE void chooseIntervalUnit(bool hours);
    Q_INVOKABLE void setEvery(int every);
    Q_INVOKABLE void choosePeriod(const QString &period);
    Q_INVOKABLE void toggleWeekday(int weekday);
    Q_INVOKABLE void setMonthDay(int day);
    Q_INVOKABLE void setTime(int hour, int minute);
    // A stepper's next value: value - step or + step, clamped to [minimum, maximum].
    Q_INVOKABLE static int stepped(int value, int minimum, int maximum, int step, bool up);
    QVariantMap intervalView() const;
    QVariantMap calendarView() const;
    // The next run as "M/d HH:mm" when the scheduler would run the map the save stores; empty
    // when it never would.
    Q_INVOKABLE QString nextTriggerText() const;

Q_SIGNALS:
    void inputsChanged();
    void quickAddEntriesChanged();
    void draggingChanged();
    void foldersReported(const QVariantList &folders);
    void triggersReported(const QStringList &triggers);
    void debounceReported(double seconds);
    void triggerModeReported(const QString &mode);
    void scheduleConfigReported(const QVariantMap &config);
    // An info bar: title and content text keys with their arguments, severity "info" or "warning".
    void notice(const QString &titleKey, const QString &contentKey, const QVariantMap &arguments,
                const QString &severity);

private:
    bool isListed(const QString &path) const;
    void reportFolders(const QStringList &added);

    QVariantList folders_;
    QStringList triggers_;
    double debounce_ = 3;
    QString triggerMode_ = QStringLiteral("event");
    QVariantMap scheduleConfig_;
    QVariantList quickAddEntries_;
    bool dragging_ = false;
};

} // namespace quillmarsh
