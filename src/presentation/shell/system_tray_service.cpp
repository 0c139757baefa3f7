/*
 * Puts an icon in the desktop's tray and brings the main window back when it is pressed. init()
 * wraps setUp(), which finds the image, checks for a tray and only then creates the icon; a
 * failure at either check is thrown and ends as a log line. Until setUp() has succeeded icon_ is
 * empty, and the queries answer false or an empty rectangle.
 */
#include "presentation/shell/system_tray_service.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "platform/gui/window_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <stdexcept>

namespace quillmarsh {

namespace {
const QString kTag = QStringLiteral("SystemTray");
const QStringList kIconFile{QStringLiteral("assets"), QStringLiteral("images"), QStringLiteral("24.png")};

QString joined(const QStringList &pieces) {
    return pieces.join(u'/');
}
} // namespace

SystemTrayService &SystemTrayService::instance() {
    static SystemTrayService service;
    return service;
}

SystemTrayService::SystemTrayService(QObject *parent) : QObject(parent) {}

SystemTrayService::~SystemTrayService() = default;

QStringList SystemTrayService::_iconCandidates(const QString &executablePath, const QString &workingFolder) {
    // For "/opt/app/run" the last slash is at index 4 + 4 = 8, so the folder is "/opt/app". For
    // "/run" the index is 0 and the folder is empty, which still joins to a path from the root.
    const qsizetype lastSlash = executablePath.lastIndexOf(u'/');
    if (lastSlash < 0) {
        throw std::invalid_argument("executable path without '/': " + executablePath.toStdString());
    }
    const QString executableFolder = executablePath.left(lastSlash);
    // With "/opt/app/run" and the working folder "/work" the list is
    // "/opt/app/data/interface_assets/assets/images/24.png", "/opt/app/assets/images/24.png" and
    // "/work/assets/images/24.png".
    return {
        joined(QStringList{executableFolder, QStringLiteral("data"), QString::fromLatin1(kInterfaceAssetsFolder)} + kIconFile),
        joined(QStringList{executableFolder} + kIconFile),
        joined(QStringList{workingFolder} + kIconFile),
    };
}

QString SystemTrayService::_getIconPath() {
    const QStringList candidates =
        _iconCandidates(QCoreApplication::applicationFilePath(), QDir::currentPath());
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
    // Gives the caller a path even when no file exists, so setUp() always has one to load and to
    // name in its error.
    return candidates.first();
}

// Both errors thrown by setUp() derive from std::exception, so this one handler takes them and
// start-up continues.
void SystemTrayService::init() {
    try {
        setUp();
        AppLogger::debug(kTag, QStringLiteral("系统托盘初始化成功"));
    } catch (const std::exception &failure) {
        const QString line = QStringLiteral("系统托盘初始化失败: ") + errorText(failure);
        AppLogger::debug(kTag, line);
        if (AppLogger *logger = AppLogger::instance()) {
            logger->warn(QStringLiteral("main"), line);
        }
    }
}

void SystemTrayService::setUp() {
    const QString path = _getIconPath();
    const QIcon image(path);
    if (image.isNull()) {
        throw std::runtime_error("the icon file cannot be read: " + path.toStdString());
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        throw std::runtime_error("the desktop has no system tray");
    }
    // The icon stays in a local until it is fully set up; icon_ therefore never holds a
    // half-prepared one.
    auto icon = std::make_unique<QSystemTrayIcon>();
    connect(icon.get(), &QSystemTrayIcon::activated, this, &SystemTrayService::onActivated);
    icon->setIcon(image);
    icon->setToolTip(QString::fromUtf8(kToolTip));
    icon->show();
    icon_ = std::move(icon);
}

bool SystemTrayService::isShown() const {
    // Being visible only reflects that show() was called; a non-empty geometry is the sign that a
    // tray has given the icon a place.
    return icon_ && icon_->isVisible() && !icon_->geometry().isEmpty();
}

QRect SystemTrayService::geometry() const {
    return icon_ ? icon_->geometry() : QRect();
}

// A button press: left (Trigger) and right (Context, there is no menu) both bring the window.
void SystemTrayService::onActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
        _showWindow();
    }
}

void SystemTrayService::_showWindow() {
    if (platform::WindowManager *manager = platform::WindowManager::instance()) {
        manager->showAndFocus();
    }
}

} // namespace quillmarsh
