#pragma once

#include "presentation/theme/deferred_settings_writes.h"
#include "presentation/theme/interface_preferences.h"

#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillmarsh {

class SettingsStore;

// The interface preferences that survive restarts (theme mode, language, navigation pane, run
// log layout) and the unread-reply flag of this run. Loaded once by init(); afterwards the
// values here are the truth and every change is written through to the settings store without
// being waited for. Every change emits changed() once; setting a value it already has does
// nothing (except updateLogColumnWidth, which always writes and notifies).
//
// QML sees the process-wide instance as the singleton ThemeManager (attachInterface registers it), with the modes as their
// names ("system", "light", "dark"; "top", "expanded", "compact", "minimal", "auto") and the
// language as "zh_CN", "en" or "" for none.
class ThemeManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeMode READ themeModeText WRITE setThemeModeText NOTIFY changed)
    Q_PROPERTY(double paneWidth READ paneWidth WRITE setPaneWidth NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY changed)
    Q_PROPERTY(int logPageSize READ logPageSize WRITE setLogPageSize NOTIFY changed)
    Q_PROPERTY(QString paneDisplayMode READ paneDisplayModeText WRITE setPaneDisplayModeText NOTIFY changed)
    Q_PROPERTY(QString locale READ localeText WRITE setLocaleText NOTIFY changed)
    Q_PROPERTY(bool feedbackHasReply READ feedbackHasReply WRITE setFeedbackHasReply NOTIFY changed)
    Q_PROPERTY(QStringList logColumnNames READ logColumnNames NOTIFY changed)

public:
    explicit ThemeManager(QObject *parent = nullptr);

    // The process-wide instance, made with the defaults on first use.
    static ThemeManager &instance();

    // Takes the settings store (the one in the data folder when none is given), loads every
    // stored preference and notifies once.
    QCoro::Task<void> init(std::unique_ptr<SettingsStore> store = nullptr);
    // Writes what is still waiting; the program calls it before it quits.
    void sync();

    ThemeMode themeMode() const { return themeMode_; }
    double paneWidth() const { return paneWidth_; }
    int selectedIndex() const { return selectedIndex_; }
    int logPageSize() const { return logPageSize_; }
    const ColumnWidths &logColumnWidths() const { return logColumnWidths_; }
    PaneDisplayMode paneDisplayMode() const { return paneDisplayMode_; }
    const std::optional<AppLocale> &locale() const { return locale_; }
    bool feedbackHasReply() const { return feedbackHasReply_; }

    void setThemeMode(ThemeMode mode);
    void setPaneWidth(double width);
    void setSelectedIndex(int index);
    void setLogPageSize(int size);
    void setPaneDisplayMode(PaneDisplayMode mode);
    void setLocale(const std::optional<AppLocale> &locale);
    void setFeedbackHasReply(bool hasReply);
    Q_INVOKABLE void updateLogColumnWidth(const QString &column, double width);

    // A column's width; 0 for a column it does not know.
    Q_INVOKABLE double logColumnWidth(const QString &column) const;

Q_SIGNALS:
    void changed();

private:
    QString themeModeText() const;
    void setThemeModeText(const QString &name);
    QString paneDisplayModeText() const;
    void setPaneDisplayModeText(const QString &name);
    QString localeText() const;
    void setLocaleText(const QString &text);
    QStringList logColumnNames() const;

    void loadFrom(const SettingsStore &store);
    void loadColumnWidths(const SettingsStore &store);
    void writeColumnWidths();
    void writeInt(const QString &key, qint64 value);

    ThemeMode themeMode_ = ThemeMode::system;
    double paneWidth_ = 180.0;
    int selectedIndex_ = 6;
    int logPageSize_ = 50;
    ColumnWidths logColumnWidths_ = defaultColumnWidths();
    PaneDisplayMode paneDisplayMode_ = PaneDisplayMode::expanded;
    std::optional<AppLocale> locale_;
    bool feedbackHasReply_ = false;
    DeferredSettingsWrites writes_;
};

// The accessor every reader of the interface preferences goes through.
inline ThemeManager &themeManager() {
    return ThemeManager::instance();
}

} // namespace quillmarsh
