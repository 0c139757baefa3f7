#pragma once

#include <QDBusMessage>
#include <QObject>

#include <optional>

namespace quillmarsh::platform {

// The desktop's light or dark preference as the freedesktop portal reports it (the
// "org.freedesktop.appearance" "color-scheme" setting over the session bus).
enum class ColorSchemePreference { noPreference, dark, light };

// Asks the portal once and then follows its change signal. Until the portal answers (or when
// there is no portal or no session bus) the preference is unknown, and callers fall back on
// what they can read elsewhere.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    explicit DesktopColorScheme(QObject *parent = nullptr);

    // The last answer of the portal, or nothing while none has come.
    std::optional<ColorSchemePreference> preference() const { return preference_; }

Q_SIGNALS:
    // The portal answered the first question, or reported a change.
    void preferenceChanged();

private Q_SLOTS:
    // The portal's "SettingChanged" (group, key, value) for any setting.
    void onSettingChanged(const QDBusMessage &message);

private:
    void askPortal();
    void take(const QVariant &portalValue);

    std::optional<ColorSchemePreference> preference_;
};

} // namespace quillmarsh::platform
