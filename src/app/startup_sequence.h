#pragma once

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace quillmarsh {

class AppLogger;
class CliIpcServer;
class CompositionRoot;
class RootObjects;
class StoreWaitWindow;

namespace platform {
class WindowManager;
}

// Window mode from launch to the first window: every process-wide service in its fixed order,
// each step announced under "main". Right after the application information the IPC port is
// claimed (a second start hands over to the running one there and ends); requests are
// accepted only from step 15 on, once they can be answered.
class StartupSequence : public QObject {
public:
    static constexpr int kWindowWidth = 1296;
    static constexpr int kWindowHeight = 729;
    // A start finding the database locked by another program waits this long for it, trying
    // again after each pause, before it fails.
    static constexpr std::chrono::minutes kStoreWaitLimit{10};
    static constexpr std::chrono::seconds kStoreRetryPause{1};

    StartupSequence();
    ~StartupSequence() override;

    // Runs the steps; answers the exit code when the process is to end (0 after handing over to
    // the running instance, 1 after a failed step), none when the interface runs.
    QCoro::Task<std::optional<int>> run();
    // Called once the event loop has ended: a start still waiting for a locked store has opened
    // nothing, and the process ends at once.
    void stop();

private:
    enum class Claim { claimed, handedOver, unavailable };

    // False when the start handed over to the running instance.
    QCoro::Task<bool> runSteps();
    QCoro::Task<Claim> claimIpcEndpoint();
    // The services over the database, once nobody else holds its lock.
    QCoro::Task<void> openServices();
    bool tryOpenServices(const QDeadlineTimer &deadline);
    QCoro::Task<void> seedBuiltInProtection();
    void setUpLaunchAtLogin();
    void detectWindowsBuild();
    void startIpcServer();
    void buildWindow();
    QCoro::Task<void> prepareWindow();
    void onWindowReady();
    void startInterface();
    void info(const QString &line) const;
    void warn(const QString &line) const;

    AppLogger *logger_ = nullptr;
    bool isWindows11_ = false;
    std::unique_ptr<CliIpcServer> ipcServer_;
    std::unique_ptr<CompositionRoot> services_;
    // The loading screen while another program holds the database; a program that ends while it
    // is shown ends through it, at once.
    std::unique_ptr<StoreWaitWindow> storeWaitWindow_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<platform::WindowManager> windowManager_;
    std::unique_ptr<RootObjects> rootObjects_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickItem> rootView_;
};

} // namespace quillmarsh
