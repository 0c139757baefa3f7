/*
 * Holds the interface preferences in memory and mirrors changes to the settings store. init()
 * attaches the store, loads the members directly and emits one signal; later a setter compares,
 * updates its member, queues a write and then emits changed(), so handlers already read the new
 * value. The text accessors translate for QML and end in the typed setters, which keeps the
 * comparing and writing in one place. Until a store is attached, changes stay in memory and their
 * writes are dropped.
 */
#include "presentation/theme/theme_manager.h"

#include "data/services/settings_store.h"

#include <QLocale>

namespace quillmarsh {

namespace {

// These keys tie the program to existing settings files: a renamed key loses the value stored
// under the old one.
const QString kThemeMode = QStringLiteral("theme_mode");
const QString kPaneWidth = QStringLiteral("pane_width");
const QString kSelectedIndex = QStringLiteral("selected_index");
const QString kLogPageSize = QStringLiteral("log_page_size");
const QString kLogColumnWidths = QStringLiteral("log_column_widths");
const QString kLogColumnLayoutVersion = QStringLiteral("log_column_layout_version");
const QString kPaneDisplayMode = QStringLiteral("pane_display_mode");
const QString kAppLocale = QStringLiteral("app_locale");
// Lists stored under an older layout are replaced by the defaults.
constexpr qint64 kColumnLayoutVersion = 3;

// The settings file keeps texts; a width is read back from its decimal text.
std::optional<double> storedReal(const SettingsStore &store, const QString &key) {
    // A missing text and an unreadable one both leave ok false and give nothing, so the caller
    // keeps its current value: "180" gives 180, "wide" gives nothing.
    const std::optional<QString> text = store.getString(key);
    bool ok = false;
    const double value = text ? text->toDouble(&ok) : 0.0;
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

ThemeManager::ThemeManager(QObject *parent) : QObject(parent) {}

ThemeManager &ThemeManager::instance() {
    // Lives until the process ends, as the windows that observe it do.
    static ThemeManager *const theOne = new ThemeManager();
    return *theOne;
}

QCoro::Task<void> ThemeManager::init(std::unique_ptr<SettingsStore> store) {
    // Attached before loading, because loadColumnWidths may queue writes, which would be dropped
    // without a store.
    writes_.attach(store ? std::move(store) : std::make_unique<SettingsStore>());
    loadFrom(*writes_.store());
    Q_EMIT changed();
    // Nothing is awaited above, so the values are loaded and announced by the time the call
    // returns.
    co_return;
}

void ThemeManager::sync() {
    // The shared instance is never deleted, so the flush in the destructor of writes_ does not
    // happen for it: changes still waiting at exit reach the store only through this call.
    writes_.sync();
}

void ThemeManager::loadFrom(const SettingsStore &store) {
    // Members are set directly, since the setters would write each value back and notify for each.
    // A missing key leaves the member as it was, except for the page size, which falls back to 50.
    if (const auto text = store.getString(kThemeMode)) {
        themeMode_ = themeModeFromStoredForm(*text);
    }
    if (const auto width = storedReal(store, kPaneWidth)) {
        paneWidth_ = *width;
    }
    if (const auto index = store.getInt(kSelectedIndex)) {
        selectedIndex_ = int(*index);
    }
    if (const auto text = store.getString(kPaneDisplayMode)) {
        paneDisplayMode_ = paneDisplayModeFromName(*text).value_or(PaneDisplayMode::expanded);
    }
    logPageSize_ = int(store.getInt(kLogPageSize).value_or(50));
    loadColumnWidths(store);
    if (const auto text = store.getString(kAppLocale)) {
        locale_ = AppLocale::parse(*text);
    }
}

void ThemeManager::loadColumnWidths(const SettingsStore &store) {
    const std::optional<QStringList> stored = store.getStringList(kLogColumnWidths);
    const qint64 version = store.getInt(kLogColumnLayoutVersion).value_or(0);
    if (!stored || version < kColumnLayoutVersion) {
        // No list, or one of an older layout such as version 2: the current widths, on a first
        // load the defaults, are stored under the new version. A missing version counts as 0 and
        // so as old.
        writeInt(kLogColumnLayoutVersion, kColumnLayoutVersion);
        writeColumnWidths();
        return;
    }
    // Stored widths are laid over the present ones: with only "time:120.0" stored, "time" becomes
    // 120 and the other columns keep their defaults in the default order. A column not yet known
    // goes to the end, and an unreadable entry is skipped.
    for (const QString &text : *stored) {
        if (const auto entry = columnWidthFromStoredForm(text)) {
            setColumnWidth(logColumnWidths_, entry->first, entry->second);
        }
    }
}

void ThemeManager::writeColumnWidths() {
    QStringList texts;
    for (const auto &[column, width] : logColumnWidths_) {
        texts.append(columnWidthStoredForm(column, width));
    }
    // The lambda runs on a later turn, so it carries its own copy of the texts. All columns share
    // one key, so several updates in one turn, as in a drag, end in a single write.
    writes_.write(kLogColumnWidths, [texts](SettingsStore &store) { store.setStringList(kLogColumnWidths, texts); });
}

void ThemeManager::writeInt(const QString &key, qint64 value) {
    writes_.write(key, [key, value](SettingsStore &store) { store.setInt(key, value); });
}

void ThemeManager::setThemeMode(ThemeMode mode) {
    // A handler of changed() that sets the same value again stops here instead of looping.
    if (mode == themeMode_) {
        return;
    }
    themeMode_ = mode;
    const QString text = themeModeStoredForm(mode);
    writes_.write(kThemeMode, [text](SettingsStore &store) { store.setString(kThemeMode, text); });
    Q_EMIT changed();
}

void ThemeManager::setPaneWidth(double width) {
    if (width == paneWidth_) {
        return;
    }
    paneWidth_ = width;
    // The shortest text that reads back to exactly this width, which storedReal parses at the next
    // start: 180.0 is stored as "180".
    const QString text = QString::number(width, 'g', QLocale::FloatingPointShortest);
    writes_.write(kPaneWidth, [text](SettingsStore &store) { store.setString(kPaneWidth, text); });
    Q_EMIT changed();
}

void ThemeManager::setSelectedIndex(int index) {
    if (index == selectedIndex_) {
        return;
    }
    selectedIndex_ = index;
    writeInt(kSelectedIndex, index);
    Q_EMIT changed();
}

void ThemeManager::setLogPageSize(int size) {
    if (size == logPageSize_) {
        return;
    }
    logPageSize_ = size;
    writeInt(kLogPageSize, size);
    Q_EMIT changed();
}

void ThemeManager::setPaneDisplayMode(PaneDisplayMode mode) {
    if (mode == paneDisplayMode_) {
        return;
    }
    paneDisplayMode_ = mode;
    const QString name = paneDisplayModeName(mode);
    writes_.write(kPaneDisplayMode, [name](SettingsStore &store) { store.setString(kPaneDisplayMode, name); });
    Q_EMIT changed();
}

void ThemeManager::setLocale(const std::optional<AppLocale> &locale) {
    if (locale == locale_) {
        return;
    }
    locale_ = locale;
    if (locale) {
        const QString text = locale->text();
        writes_.write(kAppLocale, [text](SettingsStore &store) { store.setString(kAppLocale, text); });
    } else {
        // No language is stored as an absent key, which loadFrom reads as no choice. The removal
        // uses the same key as a set, so whichever came last wins.
        writes_.write(kAppLocale, [](SettingsStore &store) { store.remove(kAppLocale); });
    }
    Q_EMIT changed();
}

void ThemeManager::setFeedbackHasReply(bool hasReply) {
    if (hasReply == feedbackHasReply_) {
        return;
    }
    // Kept in memory only; no write is queued.
    feedbackHasReply_ = hasReply;
    Q_EMIT changed();
}

void ThemeManager::updateLogColumnWidth(const QString &column, double width) {
    setColumnWidth(logColumnWidths_, column, width);
    writeColumnWidths();
    Q_EMIT changed();
}

double ThemeManager::logColumnWidth(const QString &column) const {
    for (const auto &[name, width] : logColumnWidths_) {
        if (name == column) {
            return width;
        }
    }
    // 0 is also the default width of "change", so it does not by itself mark an unknown column.
    return 0.0;
}

QStringList ThemeManager::logColumnNames() const {
    QStringList names;
    for (const auto &entry : logColumnWidths_) {
        names.append(entry.first);
    }
    return names;
}

QString ThemeManager::themeModeText() const {
    return themeModeName(themeMode_);
}

void ThemeManager::setThemeModeText(const QString &name) {
    // An unknown name is ignored: the mode stays, and nothing is written or notified.
    if (const auto mode = themeModeFromName(name)) {
        setThemeMode(*mode);
    }
}

QString ThemeManager::paneDisplayModeText() const {
    return paneDisplayModeName(paneDisplayMode_);
}

void ThemeManager::setPaneDisplayModeText(const QString &name) {
    if (const auto mode = paneDisplayModeFromName(name)) {
        setPaneDisplayMode(*mode);
    }
}

QString ThemeManager::localeText() const {
    return locale_ ? locale_->text() : QString();
}

void ThemeManager::setLocaleText(const QString &text) {
    // An empty text has to become nothing here, as parse() would turn it into a locale with an
    // empty language.
    setLocale(text.isEmpty() ? std::nullopt : std::optional<AppLocale>(AppLocale::parse(text)));
}

} // namespace quillmarsh
