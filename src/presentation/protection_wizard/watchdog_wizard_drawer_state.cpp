/*
 * Holds the rule form between start() and save(). start() loads the values, setters and drop
 * handlers edit them, and edits are announced through one shared changed() signal. In file mode,
 * adding or removing a chip rebuilds the target text from the extension list; in folder mode the
 * target is the folder path.
 */
#include "presentation/protection_wizard/watchdog_wizard_drawer_state.h"

#include "platform/path_rules.h"
#include "presentation/file_type_group_editor/extension_input.h"

namespace quillmarsh {

WatchdogWizardDrawerState::WatchdogWizardDrawerState(QObject *parent) : QObject(parent) {}

void WatchdogWizardDrawerState::start(const QVariantMap &values) {
    hasRule_ = !values.isEmpty();
    isWhitelist_ = values.value("nature").toString() == QLatin1String("Whitelist");
    // Anything but "File", even a missing type, means a folder, so a new rule starts in folder
    // mode.
    isDir_ = values.value("type").toString() != QLatin1String("File");
    target_ = values.value("target").toString();
    description_ = values.value("desc").toString();
    isEnabled_ = values.value("isEnabled", true).toBool();
    extInput_.clear();
    extensions_.clear();
    if (!isDir_) {
        // Splits the stored text back into chips: ".png, .jpg,," gives ".png" and ".jpg", the
        // blank pieces being dropped.
        for (const QString &piece : target_.split(u',')) {
            if (!piece.trimmed().isEmpty()) {
                extensions_.append(piece.trimmed());
            }
        }
    }
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::setWhitelist(bool whitelist) {
    isWhitelist_ = whitelist;
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::setDir(bool dir) {
    // Folder path and extension text share target_, so a real switch must clear it; setting the
    // same mode again keeps the entries.
    if (dir != isDir_) {
        target_.clear();
        extensions_.clear();
    }
    isDir_ = dir;
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::setTarget(const QString &target) {
    target_ = target;
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::setDescription(const QString &description) {
    description_ = description;
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::setExtInput(const QString &input) {
    extInput_ = input;
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::setEnabled(bool enabled) {
    isEnabled_ = enabled;
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::setDragOver(bool over) {
    if (over != isDragOver_) {
        isDragOver_ = over;
        Q_EMIT changed();
    }
}

int WatchdogWizardDrawerState::parsedInputCount() const {
    // Parsed afresh at each read. Fewer chips may be added on commit, since extensions already
    // listed are left out.
    return static_cast<int>(extension_input::parse(extInput_).size());
}

QStringList WatchdogWizardDrawerState::extensionsOfPaths(const QStringList &paths) {
    QStringList extensions;
    for (const QString &path : paths) {
        const QString name = path_rules::baseName(path);
        const qsizetype dot = name.lastIndexOf(u'.');
        // Skips names with no dot or a final one, such as "README" or "notes."; ".bashrc" counts
        // as an extension in full.
        if (dot < 0 || dot == name.size() - 1) {
            continue;
        }
        // Only the last dot counts: "Photo.TAR.GZ" gives ".gz".
        const QString extension = name.mid(dot).toLower();
        if (!extensions.contains(extension)) {
            extensions.append(extension);
        }
    }
    return extensions;
}

bool WatchdogWizardDrawerState::appendNew(const QStringList &candidates) {
    const QStringList fresh = extension_input::newEntries(extensions_, candidates);
    if (fresh.isEmpty()) {
        return false;
    }
    extensions_ += fresh;
    // The list must be extended first, because the target is rebuilt from it.
    syncTarget();
    return true;
}

void WatchdogWizardDrawerState::syncTarget() {
    target_ = extensions_.join(QStringLiteral(", "));
}

void WatchdogWizardDrawerState::commitInput() {
    // When nothing new was typed, the input text stays as it is and no signal is sent.
    if (appendNew(extension_input::parse(extInput_))) {
        extInput_.clear();
        Q_EMIT changed();
    }
}

void WatchdogWizardDrawerState::handleDroppedUrls(const QList<QUrl> &urls) {
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    handleDroppedPaths(paths);
}

void WatchdogWizardDrawerState::handleDroppedPaths(const QStringList &paths) {
    // A drop ends the drag, so changed() is sent below even if no extension was added.
    isDragOver_ = false;
    appendNew(extensionsOfPaths(paths));
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::removeExt(const QString &extension) {
    extensions_.removeOne(extension);
    // Removing the last chip leaves an empty target, which turns canSave() false.
    syncTarget();
    Q_EMIT changed();
}

void WatchdogWizardDrawerState::pickDirectory() {
    Q_EMIT pickFolderRequested();
}

void WatchdogWizardDrawerState::directoryPicked(const QString &path) {
    if (!path.isEmpty()) {
        setTarget(path);
    }
}

QVariantMap WatchdogWizardDrawerState::resultMap() const {
    return {{"target", target_},
            {"nature", isWhitelist_ ? "Whitelist" : "Blacklist"},
            {"type", isDir_ ? "Dir" : "File"},
            {"desc", description_},
            {"isEnabled", isEnabled_}};
}

void WatchdogWizardDrawerState::save() {
    // A target of spaces alone stops here: neither signal is sent, so the drawer is not asked to
    // close.
    if (!canSave()) {
        return;
    }
    Q_EMIT saveRequested(resultMap());
    Q_EMIT closeRequested();
}

void WatchdogWizardDrawerState::layoutWidth(double available) {
    if (width_.layOut(available)) {
        Q_EMIT changed();
    }
}

} // namespace quillmarsh
