#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <memory>

namespace quillmarsh {

// The tray icon of the window process, from start-up step 17 to the end: tooltip "羽沼", no
// menu; a left or right button press shows and focuses the main window. Without a tray on the
// desktop (or without a readable icon) the failure is logged and the program goes on without one.
class SystemTrayService : public QObject {
    Q_OBJECT
public:
    static SystemTrayService &instance();

    explicit SystemTrayService(QObject *parent = nullptr);
    ~SystemTrayService() override;

    // Sets up the icon once; never raises.
    void init();
    // Whether the icon sits in a tray now.
    bool isShown() const;
    // Where the icon shows on the screen; empty while it is not shown.
    QRect geometry() const;

    static constexpr const char *kToolTip = "羽沼";
    // The folder beside the executable's "data" folder that holds the interface's files.
    static constexpr const char *kInterfaceAssetsFolder = "interface_assets";

    // The icon files looked for, in order: under the executable's folder (the text of its full
    // path before the last "/") in the interface's assets, beside the executable, then under
    // the working folder. A path without "/" has no folder and raises.
    static QStringList _iconCandidates(const QString &executablePath, const QString &workingFolder);
    // The first candidate of this process that exists, else the first one.
    static QString _getIconPath();

private:
    void setUp();
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    static void _showWindow();

    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace quillmarsh
