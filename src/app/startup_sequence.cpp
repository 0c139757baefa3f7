#include "app/startup_sequence.h"

#include "app/api_client_startup.h"
#include "app/cloud_services_startup.h"
#include "app/command_line_handler.h"
#include "app/composition_root.h"
#include "app/launch_at_login_setup.h"
#include "app/store_lock_probe.h"
#include "app/store_wait_window.h"
#include "app/windows_build_detection.h"
#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/error_text.h"
#include "data/presets/preset_seeder.h"
#include "data/services/database_service.h"
#include "data/services/settings_store.h"
#include "data/services/store/database_error.h"
#include "platform/data_folder.h"
#include "platform/desktop_notifications.h"
#include "platform/gui/window_manager.h"
#include "platform/os_version.h"
#include "presentation/root_objects.h"
#include "presentation/shell/system_tray_service.h"
#include "presentation/shell/window_put_away.h"
#include "presentation/temp_storage/temp_storage_service.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"
#include "services/cli/cli_ipc_client.h"
#include "services/cli/cli_ipc_server.h"
#include "services/cloud/crash_reporter.h"
#include "services/recent_paths_service.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace quillmarsh {

namespace {
const QString kModule = QStringLiteral("main");
constexpr int kFollowUpDelayMs = 100;

void printToConsole(const QString &line) {
    std::fprintf(stderr, "[main] %s\n", line.toUtf8().constData());
}
} // namespace

StartupSequence::StartupSequence() = default;
StartupSequence::~StartupSequence() = default;

void StartupSequence::info(const QString &line) const {
    if (logger_) {
        logger_->info(kModule, line);
    }
}

void StartupSequence::warn(const QString &line) const {
    if (logger_) {
        logger_->warn(kModule, line);
    }
}

QCoro::Task<std::optional<int>> StartupSequence::run() {
    std::exception_ptr failure;
    bool handedOver = false;
    try {
        QCoro::Task<bool> steps = runSteps();
        const bool reachedInterface = co_await steps;
        handedOver = !reachedInterface;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString error = errorText(failure);
        if (logger_) {
            logger_->error(kModule, QStringLiteral("启动失败"), error);
        }
        printToConsole(QStringLiteral("启动失败: ") + error);
        co_return 1;
    }
    if (handedOver) {
        co_return 0;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> StartupSequence::runSteps() {
    QCoro::Task<void> loggerStarting = AppLogger::init();
    co_await loggerStarting;
    logger_ = AppLogger::instance();

    info(QStringLiteral("初始化 AppInfo ..."));
    QCoro::Task<void> infoStarting = AppInfo::init();
    co_await infoStarting;
    QCoro::Task<Claim> claiming = claimIpcEndpoint();
    const Claim claim = co_await claiming;
    if (claim == Claim::handedOver) {
        co_return false;
    }

    initializeRegion(logger_);

    info(QStringLiteral("配置开机自启 ..."));
    setUpLaunchAtLogin();

    detectWindowsBuild();
    info(QStringLiteral("Windows 10 跳过窗口效果设置"));

    info(QStringLiteral("初始化数据库 ..."));
    QCoro::Task<void> opening = openServices();
    co_await opening;
    QCoro::Task<void> seedingProtection = seedBuiltInProtection();
    co_await seedingProtection;

    info(QStringLiteral("初始化主题 ..."));
    QCoro::Task<void> themeStarting = ThemeManager::instance().init();
    co_await themeStarting;
    // Preference writes are not awaited; whatever still waits is written before the process ends.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { ThemeManager::instance().sync(); });

    info(QStringLiteral("加载最近路径 ..."));
    RecentPathsService::instance().ensureLoaded();

    QCoro::Task<void> apiStarting = initializeApiClient(logger_);
    co_await apiStarting;

    QCoro::Task<void> cloudServicesStarting = initializeCrashReportingAndVersionCheck(logger_);
    co_await cloudServicesStarting;

    info(QStringLiteral("初始化系统通知 ..."));
    QCoro::Task<void> notificationsStarting =
        platform::DesktopNotifications::setup(AppInfo::instance().appName);
    co_await notificationsStarting;

    info(QStringLiteral("初始化临时收纳 ..."));
    QCoro::Task<void> storageStarting = TempStorageService::instance().init();
    co_await storageStarting;

    info(QStringLiteral("启动 CLI IPC ..."));
    startIpcServer();

    info(QStringLiteral("初始化窗口管理器 ..."));
    buildWindow();

    info(QStringLiteral("初始化系统托盘 ..."));
    SystemTrayService::instance().init();

    info(QStringLiteral("初始化完成，准备显示窗口 ..."));
    QCoro::Task<void> preparing = prepareWindow();
    co_await preparing;

    info(QStringLiteral("启动界面 ..."));
    startInterface();
    co_return true;
}

// The port is taken before anything opens the database: a second start finds it here and
// hands over. Requests wait until step 15 gives the server its handler.
QCoro::Task<StartupSequence::Claim> StartupSequence::claimIpcEndpoint() {
    auto server = std::make_unique<CliIpcServer>();
    try {
        QCoro::Task<void> starting = server->start();
        co_await starting;
        server->setAccepting(false);
        ipcServer_ = std::move(server);
        co_return Claim::claimed;
    } catch (const CliIpcBindError &) {
    } catch (const std::exception &failure) {
        if (logger_) {
            logger_->error(kModule, QStringLiteral("CLI IPC 服务启动失败"), errorText(failure));
        }
        printToConsole(QStringLiteral("CLI IPC 服务启动失败: ") + errorText(failure));
        co_return Claim::unavailable;
    }
    info(QStringLiteral("IPC 端口已被占用，交给正在运行的实例"));
    cli_ipc::Json request = cli_ipc::Json::object();
    request["command"] = "gui.show";
    QCoro::Task<IpcAnswer> sending = CliIpcClient::send(std::move(request));
    co_await sending;
    co_return Claim::handedOver;
}

// A database another program holds locked is waited for, on a loading screen that says so; the
// start goes on once it is released. Only that failure is waited out: any other ends the start.
// Between two tries the event loop runs at its own level, so a close of the loading screen or a
// stop signal ends the program at once. No service is open while it waits: the lock is asked for
// through a connection of its own, closed again before the pause.
QCoro::Task<void> StartupSequence::openServices() {
    const QDeadlineTimer deadline(kStoreWaitLimit);
    while (!tryOpenServices(deadline)) {
        if (!storeWaitWindow_) {
            warn(QStringLiteral("数据库正被其他程序占用，等待其释放 ..."));
            storeWaitWindow_ = std::make_unique<StoreWaitWindow>();
            QCoro::Task<void> showing = storeWaitWindow_->show(QSize(kWindowWidth, kWindowHeight));
            co_await showing;
        }
        QCoro::Task<void> pausing = QCoro::sleepFor(kStoreRetryPause);
        co_await pausing;
    }
    if (storeWaitWindow_) {
        storeWaitWindow_.reset();
        info(QStringLiteral("数据库已释放，继续启动 ..."));
    }
}

void StartupSequence::stop() {
    if (storeWaitWindow_) {
        Q_ASSERT(!services_);
        storeWaitWindow_->endProgram();
    }
}

bool StartupSequence::tryOpenServices(const QDeadlineTimer &deadline) {
    try {
        // The lock is asked for once without waiting: opening the services while another program
        // holds it would wait on this thread. Without a data folder their own first write asks.
        if (const QString folder = platform::appDataFolder(); !folder.isEmpty()) {
            checkStoreLockFree(DatabaseService::databaseFilePath(folder));
        }
        services_ = std::make_unique<CompositionRoot>();
        services_->start(RunMode::window);
        return true;
    } catch (const StoreBusyError &) {
        services_.reset();
        if (deadline.hasExpired()) {
            throw;
        }
        return false;
    }
}

// The built-in protection rules guard from the first start, before anyone signs in: a guest's
// rules and command-line requests pass the same protection check as a user's. A seed that fails
// (a full disk, a busy database) is logged and the start goes on; the next start and each sign-in
// seed again.
QCoro::Task<void> StartupSequence::seedBuiltInProtection() {
    info(QStringLiteral("种子化内置保护规则 ..."));
    try {
        QCoro::Task<void> seeding = PresetSeeder(services_->database().store()).seedWatchdogRulesForUser();
        co_await seeding;
    } catch (const std::exception &failure) {
        if (logger_) {
            logger_->error(kModule, QStringLiteral("种子化内置保护规则失败"), errorText(failure));
        }
    }
}

void StartupSequence::setUpLaunchAtLogin() {
    SettingsStore settings;
    quillmarsh::setUpLaunchAtLogin(settings, AppInfo::instance().appName,
                                   QCoreApplication::applicationFilePath());
}

// Linux has no Windows build: the operating system's own version text is logged with the flag
// false, so no window effect ever applies.
void StartupSequence::detectWindowsBuild() {
    const QString versionText = platform::osVersionText();
    isWindows11_ = isWindows11VersionText(versionText);
    info(QStringLiteral("Windows 版本: ") + versionText + QStringLiteral(", Win11=") +
         (isWindows11_ ? QStringLiteral("true") : QStringLiteral("false")));
}

void StartupSequence::startIpcServer() {
    if (!ipcServer_) {
        return;
    }
    ipcServer_->setShowWindowCallback([] {
        if (platform::WindowManager *manager = platform::WindowManager::instance()) {
            manager->showAndFocus();
        }
    });
    ipcServer_->setCommandHandler(commandLineHandler());
    ipcServer_->setAccepting(true);
}

void StartupSequence::buildWindow() {
    window_ = std::make_unique<QQuickWindow>();
    window_->setTitle(AppInfo::instance().appName);
    windowManager_ = std::make_unique<platform::WindowManager>(window_.get());
}

QCoro::Task<void> StartupSequence::prepareWindow() {
    platform::WindowOptions options;
    options.size = QSize(kWindowWidth, kWindowHeight);
    options.minimumSize = options.size;
    options.titleBarHidden = true;
    QCoro::Task<void> readying = windowManager_->waitUntilReadyToShow(options, [this] { onWindowReady(); });
    co_await readying;
}

void StartupSequence::onWindowReady() {
    info(QStringLiteral("窗口就绪回调开始 ..."));
    windowManager_->setPreventClose(true);
    // Closing only puts the window away; the interface's title bar ends the program.
    WindowPutAway::onCloseRequests(*windowManager_);
    info(QStringLiteral("显示窗口 ..."));
    windowManager_->show();
    windowManager_->focus();
    info(QStringLiteral("窗口已显示，应用视觉效果 ..."));
    QTimer::singleShot(kFollowUpDelayMs, this, [this] {
        info(QStringLiteral("延时回调开始, isWindows11=") +
             (isWindows11_ ? QStringLiteral("true") : QStringLiteral("false")));
        info(QStringLiteral("开始校正窗口尺寸 ..."));
        windowManager_->setSize(QSize(kWindowWidth, kWindowHeight));
        info(QStringLiteral("延时回调完成"));
    });
}

// The root view fills the window; every QML warning of its engine goes to the crash reporter.
void StartupSequence::startInterface() {
    rootObjects_ = std::make_unique<RootObjects>();
    rootObjects_->exposeToInterface();
    prepareInterface();
    engine_ = std::make_unique<QQmlEngine>();
    attachInterface(*engine_, [](const QQmlError &warning) {
        CrashReporter::instance().reportUiError(warning.description(), warning.url().toString(),
                                                warning.line());
    });
    // The power glyph ends the program through the event loop: settings are written on the way out.
    connect(engine_.get(), &QQmlEngine::quit, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QQmlComponent component(engine_.get(), QUrl(QString::fromLatin1(kInterfaceRoot) + "shell/MyApp.qml"));
    rootView_.reset(qobject_cast<QQuickItem *>(component.create()));
    if (!rootView_) {
        throw std::runtime_error(component.errorString().toStdString());
    }
    fillWindow(*window_, *rootView_);
}

} // namespace quillmarsh
