/*
 * Holds the state of one group being edited and brings typed, dropped and picked extensions into
 * extensions_ through the same duplicate filter. Dropped files go straight in; dropped folders are
 * scanned first, and the result waits in the picker fields until confirmPicker() or
 * cancelPicker(). changed() covers the editor's fields and pickerChanged() the picker's, so a step
 * that touches both emits both.
 */
#include "presentation/file_type_group_editor/file_type_group_drawer_state.h"

#include "core/detached_task.h"
#include "presentation/file_type_group_editor/extension_input.h"

#include <QFileInfo>
#include <QPointer>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("FileTypeGroupDrawer");

} // namespace

FileTypeGroupDrawerState::FileTypeGroupDrawerState(QObject *parent) : QObject(parent) {}

void FileTypeGroupDrawerState::start(const QString &name, const QStringList &extensions, int index) {
    index_ = index;
    name_ = name;
    extensions_ = extensions;
    extInput_.clear();
    Q_EMIT changed();
}

void FileTypeGroupDrawerState::setName(const QString &name) {
    name_ = name;
    Q_EMIT changed();
}

void FileTypeGroupDrawerState::setExtInput(const QString &input) {
    extInput_ = input;
    Q_EMIT changed();
}

// Counts repeats and extensions already listed, so it can exceed what commitInput() adds: with
// ".jpg" listed, "jpg png" counts 2 and adds 1.
int FileTypeGroupDrawerState::parsedInputCount() const {
    return static_cast<int>(extension_input::parse(extInput_).size());
}

void FileTypeGroupDrawerState::setDragOver(bool over) {
    // Setting the same value again emits nothing.
    if (over != isDragOver_) {
        isDragOver_ = over;
        Q_EMIT changed();
    }
}

// The name is checked first, so an editor lacking both reports the name. A name of blanks counts
// as missing.
QString FileTypeGroupDrawerState::saveBlocker() const {
    if (name_.trimmed().isEmpty()) {
        return QStringLiteral("ftgNameRequired");
    }
    return extensions_.isEmpty() ? QStringLiteral("ftgExtRequired") : QString();
}

QVariantList FileTypeGroupDrawerState::pickerRows() const {
    QVariantList rows;
    for (const auto &[extension, count] : pickerCounts_) {
        rows.append(QVariantMap{{"extension", extension}, {"count", count}, {"ticked", pickerSelection_.contains(extension)}});
    }
    return rows;
}

void FileTypeGroupDrawerState::appendExts(const QStringList &candidates) {
    const QStringList fresh = extension_input::newEntries(extensions_, candidates);
    if (!fresh.isEmpty()) {
        extensions_ += fresh;
        Q_EMIT changed();
    }
}

void FileTypeGroupDrawerState::commitInput() {
    const QStringList parsed = extension_input::parse(extInput_);
    if (parsed.isEmpty()) {
        return;
    }
    // appendExts() is not used here because it stays silent when nothing is new, while the input
    // has to be cleared and announced even then.
    extensions_ += extension_input::newEntries(extensions_, parsed);
    extInput_.clear();
    Q_EMIT changed();
}

void FileTypeGroupDrawerState::removeExt(const QString &extension) {
    extensions_.removeOne(extension);
    Q_EMIT changed();
}

void FileTypeGroupDrawerState::handleDroppedUrls(const QList<QUrl> &urls) {
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    // Runs even when no local path is left, so that the drag highlight is still cleared.
    startDetached(kTag, handleDroppedPaths(paths));
}

QCoro::Task<void> FileTypeGroupDrawerState::handleDroppedPaths(QStringList paths) {
    // Comes before the scanning check, so a drop that is ignored also ends the highlight.
    setDragOver(false);
    // One scan at a time: a drop during a scan is ignored whole, its plain files included.
    if (isScanning_) {
        co_return;
    }
    QStringList folders;
    QStringList fileExts;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            folders.append(path);
        } else if (info.isFile()) {
            // The folder scan uses the same function, so extensions from both sources have the
            // same form and compare equal.
            const QString extension = folder_extension_scan::extensionOf(path);
            if (!extension.isEmpty() && !fileExts.contains(extension)) {
                fileExts.append(extension);
            }
        }
    }
    if (folders.isEmpty()) {
        appendExts(fileExts);
        co_return;
    }
    // The drawer can be destroyed during the scan; the guard is checked before members are touched
    // again.
    QPointer<FileTypeGroupDrawerState> self(this);
    isScanning_ = true;
    Q_EMIT changed();
    QCoro::Task<QList<folder_extension_scan::ExtensionCount>> scanning = folder_extension_scan::countExtensions(folders);
    const QList<folder_extension_scan::ExtensionCount> counts = co_await std::move(scanning);
    if (!self) {
        co_return;
    }
    isScanning_ = false;
    Q_EMIT changed();
    // With nothing counted there is no choice to offer, so the files' extensions are added without
    // the picker.
    if (counts.isEmpty()) {
        appendExts(fileExts);
        co_return;
    }
    pickerCounts_ = counts;
    // The picker opens with each row ticked, in the order of the counts.
    pickerSelection_.clear();
    for (const auto &entry : counts) {
        pickerSelection_.append(entry.first);
    }
    // Held back until the picker is confirmed; cancelling drops them together with the folders'
    // extensions.
    pickerFileExts_ = fileExts;
    pickerOpen_ = true;
    Q_EMIT pickerChanged();
}

void FileTypeGroupDrawerState::setPickerTicked(const QString &extension, bool ticked) {
    // Removing first keeps an extension from being listed twice and puts the latest tick last:
    // ticking ".a" again in ".a", ".b" gives ".b", ".a".
    pickerSelection_.removeOne(extension);
    if (ticked) {
        pickerSelection_.append(extension);
    }
    Q_EMIT pickerChanged();
}

void FileTypeGroupDrawerState::togglePickerAll() {
    // Comparing sizes is enough as long as the selection holds only picker rows, each once. With 3
    // of 5 ticked all 5 become ticked; with 5 of 5 none remain.
    const bool allTicked = pickerSelection_.size() == pickerCounts_.size();
    pickerSelection_.clear();
    if (!allTicked) {
        for (const auto &entry : pickerCounts_) {
            pickerSelection_.append(entry.first);
        }
    }
    Q_EMIT pickerChanged();
}

void FileTypeGroupDrawerState::confirmPicker() {
    if (!pickerOpen_ || pickerSelection_.isEmpty()) {
        return;
    }
    // Joined before closePicker(), which empties both lists.
    const QStringList chosen = pickerFileExts_ + pickerSelection_;
    closePicker();
    appendExts(chosen);
}

void FileTypeGroupDrawerState::cancelPicker() {
    closePicker();
}

void FileTypeGroupDrawerState::closePicker() {
    pickerOpen_ = false;
    pickerCounts_.clear();
    pickerSelection_.clear();
    pickerFileExts_.clear();
    Q_EMIT pickerChanged();
}

void FileTypeGroupDrawerState::save() {
    if (!canSave()) {
        return;
    }
    // The values go out before the request to close, so directly connected receivers get them
    // first.
    Q_EMIT saveRequested(name_.trimmed(), extensions_, index_);
    Q_EMIT closeRequested();
}

void FileTypeGroupDrawerState::layoutWidth(double available) {
    // Emits only when layOut() returns true, whereas a drag below emits on each call.
    if (width_.layOut(available)) {
        Q_EMIT widthChanged();
    }
}

void FileTypeGroupDrawerState::dragHandle(double dx, double available) {
    width_.drag(dx, available);
    Q_EMIT widthChanged();
}

} // namespace quillmarsh
