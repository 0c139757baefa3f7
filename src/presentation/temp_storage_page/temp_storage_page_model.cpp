/*
 * Keeps an editable copy of the temporary storage configuration for the page and passes it to and
 * from the TempStorageService singleton. Edits to the folders go to the service at once through
 * sync, while a typed name waits for the next sync or start. In the other direction readService
 * overwrites the copy, and followService reacts to the service's own changes. Nearly all
 * properties share the one changed signal, so a method that alters several fields emits it after
 * the last of them. The coroutines hold a QPointer to the model because the page can go away while
 * they are suspended.
 */
#include "presentation/temp_storage_page/temp_storage_page_model.h"

#include "core/detached_task.h"
#include "platform/shell_folders.h"
#include "platform/trash.h"
#include "presentation/temp_storage_page/hotkey_text.h"
#include "presentation/temp_storage_page/storage_folder_stats.h"
#include "presentation/theme/current_theme.h"
#include "presentation/theme/tag_palette.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("TempStoragePage");

TempStorageService &service() {
    return TempStorageService::instance();
}

QVariantMap scopeChip(const QString &key, const QString &label, const QString &tooltip) {
    return {{QStringLiteral("labelKey"), key}, {QStringLiteral("label"), label}, {QStringLiteral("tooltip"), tooltip}};
}

// Cuts at the last backslash and then at the last slash, so paths of either style work. Without a
// separator lastIndexOf gives -1, the cut starts at 0 and the whole text stays.
QString lastSegment(const QString &path) {
    const QString afterBackslash = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
    return afterBackslash.mid(afterBackslash.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// Only the connection is made here; the configuration is first read by startVisit.
TempStoragePageModel::TempStoragePageModel(QObject *parent) : QObject(parent) {
    connect(&service(), &TempStorageService::changed, this, &TempStoragePageModel::followService);
}

void TempStoragePageModel::setRuleViewModelObject(QObject *model) {
    rules_ = qobject_cast<RuleViewModel *>(model);
    Q_EMIT changed();
}

void TempStoragePageModel::setUserViewModelObject(QObject *model) {
    user_ = qobject_cast<UserViewModel *>(model);
    Q_EMIT changed();
}

// The figures are counted only on the change from inactive to active, not on each signal from the
// service. The signal goes out even when the state is the same, because hotkeyAvailable and
// activeFolderPath are read live from the service.
void TempStoragePageModel::followService() {
    const bool active = service().isActive();
    if (active != showsActive_) {
        showsActive_ = active;
        if (active) {
            refreshFigures();
        }
    }
    Q_EMIT changed();
}

// Doesn't sync, so typing causes no save per keystroke. The name reaches the service with the next
// sync or start, and readService drops it if neither comes first.
void TempStoragePageModel::setTaskName(const QString &name) {
    if (name != taskName_) {
        taskName_ = name;
        Q_EMIT changed();
    }
}

void TempStoragePageModel::setFromDesktop(bool on) {
    fromDesktop_ = on;
    sync();
    Q_EMIT changed();
}

void TempStoragePageModel::setFromDownloads(bool on) {
    fromDownloads_ = on;
    sync();
    Q_EMIT changed();
}

void TempStoragePageModel::setDeleteFolder(bool on) {
    deleteFolder_ = on;
    Q_EMIT changed();
}

void TempStoragePageModel::setRecording(bool on) {
    isRecording_ = on;
    Q_EMIT changed();
}

QString TempStoragePageModel::hotkeyText() const {
    return hotKey_ ? quillmarsh::hotkeyText(*hotKey_) : QString();
}

bool TempStoragePageModel::hotkeyAvailable() const {
    return service().hotkeyAvailable();
}

QString TempStoragePageModel::placeholder() {
    return QString::fromUtf8(TempStorageService::kDefaultLabel) + QStringLiteral("_") +
           TempStorageService::_defaultTaskName();
}

QColor TempStoragePageModel::warningColor() {
    return tagColor(QStringLiteral("orange"), CurrentTheme::instance().data());
}

QString TempStoragePageModel::activeFolderPath() const {
    return service().activeFolderPath().value_or(QString());
}

QVariantList TempStoragePageModel::watchScope() const {
    QVariantList chips;
    if (fromDesktop_) {
        chips << scopeChip(QStringLiteral("desktop"), QString(), platform::desktopFolder());
    }
    if (fromDownloads_) {
        chips << scopeChip(QStringLiteral("downloads"), QString(), platform::downloadsFolder());
    }
    // Added folders show only their last segment; the tooltip has the full path, which tells apart
    // two folders of the same name.
    for (const QString &path : customPaths_) {
        chips << scopeChip(QString(), lastSegment(path), path);
    }
    return chips;
}

int TempStoragePageModel::watchDirCount() const {
    return int(customPaths_.size()) + (fromDesktop_ ? 1 : 0) + (fromDownloads_ ? 1 : 0);
}

QString TempStoragePageModel::sizeText() const {
    return formatFileSize(totalSize_);
}

// A name of nothing but spaces counts as empty and gets the default name, as in sync and
// startTask.
QString TempStoragePageModel::folderNameFor(const QString &label, const QString &typedName) {
    const QString name = typedName.trimmed();
    return TempStorageService::storageFolderName(label, name.isEmpty() ? TempStorageService::_defaultTaskName() : name);
}

QString TempStoragePageModel::trimmedName() const {
    return taskName_.trimmed();
}

bool TempStoragePageModel::watchesNothing() const {
    return watchDirCount() == 0;
}

// Without a rule view model the restore is skipped, but the service's configuration is still
// copied into the page.
QCoro::Task<void> TempStoragePageModel::restoreFromService() {
    QPointer<TempStoragePageModel> self(this);
    if (rules_) {
        QCoro::Task<void> restoringService = service().restoreActiveState(rules_);
        co_await restoringService;
    }
    if (self) {
        readService();
    }
}

QCoro::QmlTask TempStoragePageModel::startVisit() {
    return visit();
}

QCoro::Task<void> TempStoragePageModel::visit() {
    if (!restored_) {
        // Set before the wait, so that a second visit during the restore doesn't start another
        // one.
        restored_ = true;
        QCoro::Task<void> restoring = restoreFromService();
        co_await restoring;
        // No count is needed here: readService ends in followService, which counts if the task
        // turns out to be active.
        co_return;
    }
    readService();
    // followService counts only when the state changes, so a task that was already active needs
    // this call to get new figures.
    if (showsActive_) {
        refreshFigures();
    }
}

// Replaces the whole working copy, unsynced edits included. A default name is shown as an empty
// field, which leaves room for the placeholder. followService comes last, so its signal covers all
// the fields set here.
void TempStoragePageModel::readService() {
    service().setHotkeyContext(rules_, user_);
    taskName_ = service().isCustomName() ? service().taskName() : QString();
    fromDesktop_ = service().fromDesktop();
    fromDownloads_ = service().fromDownloads();
    customPaths_ = service().customPaths();
    hotKey_ = service().hotKey();
    followService();
}

// Saves in the background, so callers can emit changed straight away. A name equal to the default
// after trimming is saved as not custom, just like an empty one; readService then shows the field
// empty.
void TempStoragePageModel::sync() {
    const QString name = trimmedName();
    const bool isCustomName = !name.isEmpty() && name != TempStorageService::_defaultTaskName();
    startDetached(kModule, service().saveConfig(customPaths_, fromDesktop_, fromDownloads_, isCustomName,
                                                name.isEmpty() ? TempStorageService::_defaultTaskName() : name));
}

void TempStoragePageModel::resetName() {
    taskName_.clear();
    sync();
    Q_EMIT changed();
}

// Paths are compared as plain text, so two spellings of one folder count as different. An empty
// path also gives false.
bool TempStoragePageModel::addFolder(const QString &path) {
    if (path.isEmpty() || customPaths_.contains(path)) {
        return false;
    }
    customPaths_.append(path);
    sync();
    Q_EMIT changed();
    return true;
}

void TempStoragePageModel::removeFolder(int index) {
    if (index >= 0 && index < customPaths_.size()) {
        customPaths_.removeAt(index);
        sync();
        Q_EMIT changed();
    }
}

QCoro::QmlTask TempStoragePageModel::start(const QString &label) {
    return startTask(label);
}

// The label is taken by value because the coroutine's frame must own it across the waits.
QCoro::Task<QString> TempStoragePageModel::startTask(QString label) {
    QPointer<TempStoragePageModel> self(this);
    const QString name = trimmedName();
    const bool isCustomName = !name.isEmpty() && name != TempStorageService::_defaultTaskName();
    const QString taskText = name.isEmpty() ? TempStorageService::_defaultTaskName() : name;
    // Noted before the first wait, so the refusal's reason fits the configuration that was saved,
    // even if the folders are edited meanwhile.
    const bool nothingWatched = watchesNothing();
    QCoro::Task<void> saving =
        service().saveConfig(customPaths_, fromDesktop_, fromDownloads_, isCustomName, taskText);
    // The save has to finish before the toggle, so that the task starts with the configuration the
    // page shows.
    co_await saving;
    QCoro::Task<bool> toggling = service().toggleStorage(rules_, user_, label);
    const bool started = co_await toggling;
    if (!self) {
        co_return QString();
    }
    if (started) {
        followService();
        co_return QString();
    }
    // The service answers only yes or no, so the reason is worked out here: no watched folder, or
    // otherwise a task that exists already.
    co_return nothingWatched ? QStringLiteral("wizDisabledNoDir") : QStringLiteral("activeTaskExists");
}

QCoro::QmlTask TempStoragePageModel::deleteHotkey() {
    return unregistering();
}

// The hotkey stays on show until the service has finished removing it.
QCoro::Task<void> TempStoragePageModel::unregistering() {
    QPointer<TempStoragePageModel> self(this);
    QCoro::Task<void> removing = service().unregisterHotkey();
    co_await removing;
    if (self) {
        hotKey_.reset();
        Q_EMIT changed();
    }
}

// A refused press leaves the recorder on, so the user can try again. While it is off, a valid
// combination still returns true but changes nothing; the first valid one while it is on is stored
// and ends the recording.
bool TempStoragePageModel::recordKey(int qtKey, quint32 nativeScanCode, int qtModifiers) {
    const std::optional<TempStorageHotKey> recorded = recordedHotkey(qtKey, nativeScanCode, qtModifiers);
    if (!recorded) {
        return false;
    }
    if (isRecording_) {
        isRecording_ = false;
        hotKey_ = recorded;
        startDetached(kModule, service().setHotkey(*recorded));
        Q_EMIT changed();
    }
    return true;
}

// Counts may finish out of order: only the latest one's figures are shown.
void TempStoragePageModel::refreshFigures() {
    // With counts 1 and 2 under way, 2 is the current number: if 1 finishes last, 1 != 2 and its
    // result is dropped. The watcher is released in both cases.
    const quint64 request = ++figuresRequest_;
    auto *watcher = new QFutureWatcher<StorageFolderStats>(this);
    connect(watcher, &QFutureWatcher<StorageFolderStats>::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        if (request != figuresRequest_) {
            return;
        }
        const StorageFolderStats stats = watcher->result();
        fileCount_ = stats.fileCount;
        totalSize_ = stats.totalSize;
        Q_EMIT changed();
    });
    // The future is set after the connection, so a count that finishes quickly can't be missed.
    // The path is read here on the calling thread; the worker gets only the text and doesn't touch
    // the model.
    watcher->setFuture(QtConcurrent::run(&StorageFolderStats::of, activeFolderPath()));
}

// Counts on the calling thread and returns the present number, leaving the shown fileCount as it
// is.
qint64 TempStoragePageModel::storageFileCount() const {
    return StorageFolderStats::of(activeFolderPath()).fileCount;
}

QCoro::QmlTask TempStoragePageModel::endTask(const QString &label) {
    return endStorage(label);
}

// The task ends before its folder goes to the trash: a file arriving in between would otherwise
// make the folder again outside the trash.
QCoro::Task<QString> TempStoragePageModel::endStorage(QString label) {
    QPointer<TempStoragePageModel> self(this);
    // Folder and choice are read before the task ends, as the steps after the wait work from these
    // local values and not from the model.
    const QString folder = activeFolderPath();
    const bool trashFolder = deleteFolder_ && !folder.isEmpty() && QFileInfo(folder).isDir();
    // toggleStorage also starts tasks, so calling it with none active could begin a new one.
    if (service().isActive()) {
        QCoro::Task<bool> toggling = service().toggleStorage(rules_, user_, label);
        co_await toggling;
    }
    // True as well when no trashing was asked for, so only a failed move is reported.
    const bool trashed = !trashFolder || platform::Trash::moveToTrash(folder).has_value();
    if (!self) {
        co_return QString();
    }
    // The choice holds for one end only; the next task begins with its folder kept.
    deleteFolder_ = false;
    followService();
    co_return trashed ? QString() : QStringLiteral("operationFailed");
}

void TempStoragePageModel::openFolder() const {
    const QString folder = activeFolderPath();
    if (!folder.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
}

} // namespace quillmarsh
