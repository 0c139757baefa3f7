/*
 * Logic of the wizard step that picks a rule's folders and its triggers or schedule. The step does
 * not apply edits to its own inputs: each edit builds a changed copy and reports it by signal, and
 * the stored values change only when setInputs is called with new ones. Two edits made before that
 * call therefore both start from the same old values, and the later report lacks the earlier
 * change. Only the drag mark and the quick-add entries are changed here directly. Schedule
 * arithmetic is left to schedule_editing, which takes a config and returns a new one.
 */
#include "presentation/rule_wizard/rule_scope_step_state.h"

#include "platform/date_time.h"
#include "presentation/rule_wizard/quick_add_folders.h"
#include "presentation/rule_wizard/schedule_editing.h"

#include <QUrl>

#include <algorithm>

namespace quillmarsh {

namespace {

const QString kPath = QStringLiteral("path");
const QString kInclude = QStringLiteral("includeSubfolders");

QString localPathOf(const QString &dropped) {
    const QUrl url(dropped);
    return url.isLocalFile() ? url.toLocalFile() : dropped;
}

} // namespace

RuleScopeStepState::RuleScopeStepState(QObject *parent) : QObject(parent) {}

// Stores all the values before the single signal, so a binding that reads several of them sees one
// consistent set.
void RuleScopeStepState::setInputs(const QVariantList &folders, const QStringList &triggers, double debounce,
                                   const QString &triggerMode, const QVariantMap &scheduleConfig) {
    folders_ = folders;
    triggers_ = triggers;
    debounce_ = debounce;
    triggerMode_ = triggerMode;
    scheduleConfig_ = scheduleConfig;
    Q_EMIT inputsChanged();
}

void RuleScopeStepState::setDragging(bool dragging) {
    if (dragging_ != dragging) {
        dragging_ = dragging;
        Q_EMIT draggingChanged();
    }
}

void RuleScopeStepState::initCommonDirectories() {
    quickAddEntries_ = buildQuickAddFolders();
    Q_EMIT quickAddEntriesChanged();
}

// "enabled" is the same condition that addCommonDirectory checks, so the two should be changed
// together.
QVariantMap RuleScopeStepState::quickAddState(const QString &path) const {
    const bool exists = isExistingFolder(path);
    const bool listed = isListed(path);
    return {{QStringLiteral("exists"), exists}, {QStringLiteral("listed"), listed},
            {QStringLiteral("enabled"), exists && !listed}};
}

void RuleScopeStepState::addCommonDirectory(const QString &path) {
    // Checked again at the moment of the tap, since the folder may have vanished or been added
    // after the entry was drawn.
    if (isExistingFolder(path) && !isListed(path)) {
        reportFolders({path});
    }
}

// Takes a path that does not exist, unlike the quick-add entries and drops; only empty and listed
// paths are ignored.
void RuleScopeStepState::handleCustomAdd(const QString &path) {
    if (!path.isEmpty() && !isListed(path)) {
        reportFolders({path});
    }
}

void RuleScopeStepState::setIncludeSubfolders(int index, bool include) {
    if (index < 0 || index >= folders_.size()) {
        return;
    }
    QVariantList changed = folders_;
    // toMap returns a copy, so the changed entry has to be written back into the list below.
    QVariantMap entry = changed.at(index).toMap();
    entry[kInclude] = include;
    changed[index] = entry;
    Q_EMIT foldersReported(changed);
}

void RuleScopeStepState::removeFolder(int index) {
    if (index < 0 || index >= folders_.size()) {
        return;
    }
    QVariantList changed = folders_;
    changed.removeAt(index);
    Q_EMIT foldersReported(changed);
}

// An entry without the key counts as including its subfolders, which matches the value given to
// newly added folders.
bool RuleScopeStepState::includesSubfolders(const QVariantMap &entry) {
    return entry.value(kInclude, true).toBool();
}

// Sorts each dropped item into new folder, duplicate or other, then sends one report and at most
// one notice. Two new folders and one file give a report of both folders and a notice with
// dirCount 2 and fileCount 1.
void RuleScopeStepState::handleDroppedFiles(const QStringList &paths) {
    setDragging(false);
    QStringList pending;
    int files = 0;
    int duplicates = 0;
    for (const QString &dropped : paths) {
        const QString path = localPathOf(dropped);
        // Whatever is not an existing folder counts as a file, missing paths included.
        if (!isExistingFolder(path)) {
            ++files;
        } else if (isListed(path) || pending.contains(path)) {
            ++duplicates;
        } else {
            pending.append(path);
        }
    }
    // Once something is added, duplicates go unmentioned and only ignored files are worth a
    // notice.
    if (!pending.isEmpty()) {
        reportFolders(pending);
        if (files > 0) {
            Q_EMIT notice(QStringLiteral("partialAddSuccess"), QStringLiteral("addedFoldersIgnoredFiles"),
                          {{QStringLiteral("dirCount"), pending.size()}, {QStringLiteral("fileCount"), files}},
                          QStringLiteral("info"));
        }
    } else if (files > 0) {
        Q_EMIT notice(QStringLiteral("cannotAdd"), QStringLiteral("onlyFolderSupported"), {}, QStringLiteral("warning"));
    } else if (duplicates > 0) {
        Q_EMIT notice(QStringLiteral("hint"), QStringLiteral("folderAlreadyInList"), {}, QStringLiteral("info"));
    }
}

QString RuleScopeStepState::truncatePath(const QString &path) {
    // A longer path shrinks to 15 + 3 + 20 = 38 characters, below the limit of 40, so shortening
    // never lengthens it. The end gets more room because it holds the folder's own name.
    if (path.size() <= 40) {
        return path;
    }
    return path.left(15) + QStringLiteral("...") + path.right(20);
}

void RuleScopeStepState::chooseMode(const QString &mode) {
    Q_EMIT triggerModeReported(mode);
}

void RuleScopeStepState::pressTrigger(const QString &word) {
    QStringList changed = triggers_;
    if (!changed.contains(word)) {
        changed.append(word);
    } else if (changed.size() > 1) {
        changed.removeAll(word);
    }
    Q_EMIT triggersReported(changed);
}

void RuleScopeStepState::setWait(int seconds) {
    Q_EMIT debounceReported(static_cast<double>(seconds));
}

void RuleScopeStepState::setIntervalValue(int value) {
    // The value comes in the unit on display, but the config takes minutes: 2 in hours becomes
    // 120.
    const int minutes = schedule_editing::intervalInHours(scheduleConfig_) ? value * 60 : value;
    Q_EMIT scheduleConfigReported(schedule_editing::withIntervalMinutes(scheduleConfig_, minutes));
}

void RuleScopeStepState::chooseIntervalUnit(bool hours) {
    // Choosing the unit already in use must not report, as that would pass for an edit.
    if (hours != schedule_editing::intervalInHours(scheduleConfig_)) {
        Q_EMIT scheduleConfigReported(schedule_editing::withIntervalUnit(scheduleConfig_, hours));
    }
}

void RuleScopeStepState::setEvery(int every) {
    Q_EMIT scheduleConfigReported(schedule_editing::withEvery(scheduleConfig_, every));
}

void RuleScopeStepState::choosePeriod(const QString &period) {
    if (period != schedule_editing::period(scheduleConfig_)) {
        Q_EMIT scheduleConfigReported(schedule_editing::withPeriod(scheduleConfig_, period));
    }
}

void RuleScopeStepState::toggleWeekday(int weekday) {
    const QVariantMap changed = schedule_editing::withWeekdayToggled(scheduleConfig_, weekday);
    // A toggle can leave the config as it was; comparing the maps avoids reporting a change that
    // did not happen.
    if (changed != scheduleConfig_) {
        Q_EMIT scheduleConfigReported(changed);
    }
}

void RuleScopeStepState::setMonthDay(int day) {
    Q_EMIT scheduleConfigReported(schedule_editing::withMonthDay(scheduleConfig_, day));
}

void RuleScopeStepState::setTime(int hour, int minute) {
    Q_EMIT scheduleConfigReported(schedule_editing::withTime(scheduleConfig_, hour, minute));
}

// Steps first and clamps after, so a step past a limit lands on it: 45 up by 5 with maximum 45
// stays 45. minimum must not exceed maximum, or std::clamp is undefined.
int RuleScopeStepState::stepped(int value, int minimum, int maximum, int step, bool up) {
    return std::clamp(up ? value + step : value - step, minimum, maximum);
}

// What the interval field shows, with limits that depend on the unit: 1 to 24 by 1 in hours, 15 to
// 45 by 5 in minutes. Whole division drops a remainder, so 90 minutes shown in hours read 1.
QVariantMap RuleScopeStepState::intervalView() const {
    const bool hours = schedule_editing::intervalInHours(scheduleConfig_);
    const int minutes = schedule_editing::intervalMinutes(scheduleConfig_);
    return {{QStringLiteral("hours"), hours}, {QStringLiteral("value"), hours ? minutes / 60 : minutes},
            {QStringLiteral("minimum"), hours ? 1 : 15}, {QStringLiteral("maximum"), hours ? 24 : 45},
            {QStringLiteral("step"), hours ? 1 : 5}};
}

QVariantMap RuleScopeStepState::calendarView() const {
    const QString period = schedule_editing::period(scheduleConfig_);
    // Converted item by item, because the interface receives the days as a list of variants.
    QVariantList weekdays;
    for (const int day : schedule_editing::weekdays(scheduleConfig_)) {
        weekdays.append(day);
    }
    return {{QStringLiteral("period"), period},
            {QStringLiteral("every"), schedule_editing::every(scheduleConfig_)},
            {QStringLiteral("weekdays"), weekdays},
            {QStringLiteral("monthDay"), schedule_editing::monthDay(scheduleConfig_)},
            {QStringLiteral("hour"), schedule_editing::hour(scheduleConfig_)},
            {QStringLiteral("minute"), schedule_editing::minute(scheduleConfig_)}};
}

// Computed from the present time on each call, so the text ages until it is asked for again. It is
// empty when there is no next run; 7 March at 09:05 reads "3/7 09:05".
QString RuleScopeStepState::nextTriggerText() const {
    const std::optional<DateTime> next =
        schedule_editing::nextTrigger(triggerMode_, scheduleConfig_, DateTime::now());
    if (!next) {
        return QString();
    }
    return next->toQDateTime().toString(QStringLiteral("M/d HH:mm"));
}

// Compares the path text exactly, so two spellings of one folder count as different.
bool RuleScopeStepState::isListed(const QString &path) const {
    return std::any_of(folders_.cbegin(), folders_.cend(),
                       [&](const QVariant &entry) { return entry.toMap().value(kPath).toString() == path; });
}

// Reports all the added folders in one signal. One signal per folder would lose all but the last,
// since each would start from the same unchanged folders_.
void RuleScopeStepState::reportFolders(const QStringList &added) {
    QVariantList changed = folders_;
    for (const QString &path : added) {
        changed.append(QVariantMap{{kPath, path}, {kInclude, true}});
    }
    Q_EMIT foldersReported(changed);
}

} // namespace quillmarsh
