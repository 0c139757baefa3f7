// Window start-up as real processes of the built executable on a virtual X server.
#include "platform/data_folder.h"
#include "platform/launch_at_login.h"
#include "services/cli/cli_ipc_client.h"
#include "support/await_task.h"
#include "support/busy_load.h"
#include "support/held_store_lock.h"
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <optional>
#include <iostream>
#include <utility>

using namespace quillmarsh;

namespace {

const QString kHostWindowName = QStringLiteral("Quillmarsh");

bool serverRunning() {
    return test::awaitTask(CliIpcClient::isServerRunning());
}

QStringList logFiles() {
    QDir logs(platform::appDataFolder() + QStringLiteral("/logs"));
    QStringList files;
    for (const QString &name : logs.entryList({QStringLiteral("App-*.log")}, QDir::Files, QDir::Name)) {
        files.append(logs.filePath(name));
    }
    return files;
}

QString newestLog() {
    const QStringList files = logFiles();
    return files.isEmpty() ? QString() : QString::fromUtf8(test::readFile(files.last()));
}

// Whether the lines occur in the text in this order.
bool inOrder(const QString &text, const QStringList &lines, QString *missing) {
    qsizetype from = 0;
    for (const QString &line : lines) {
        const qsizetype at = text.indexOf(line, from);
        if (at < 0) {
            *missing = line;
            return false;
        }
        from = at + line.size();
    }
    return true;
}

QString xdotool(const QStringList &arguments) {
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    run.waitForFinished(10000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

QStringList visibleWindows() {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    kHostWindowName})
        .split(u'\n', Qt::SkipEmptyParts);
}

xcb_atom_t internAtom(xcb_connection_t *x, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t windowNumber(const QString &windowId) {
    bool parsed = false;
    const xcb_window_t window = windowId.toUInt(&parsed);
    return parsed ? window : xcb_window_t(XCB_WINDOW_NONE);
}

// Sends a client message of `type` about `window` to `receiver` with the event mask `mask`, and
// returns once the X server has it.
void sendClientMessage(xcb_window_t receiver, xcb_window_t window, const char *type, std::uint32_t mask,
                       std::uint32_t firstWord, std::uint32_t secondWord) {
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    if (receiver == XCB_WINDOW_NONE) {
        receiver = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(x, type);
    event.data.data32[0] = firstWord;
    event.data.data32[1] = secondWord;
    xcb_send_event(x, 0, receiver, mask, reinterpret_cast<const char *>(&event));
    // A round trip before leaving: the server may drop what a client that has gone still had queued.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    xcb_disconnect(x);
}

// Asks the window to close with a lone WM_DELETE_WINDOW sent straight to it, as a window manager
// does when its close button is pressed, and as a taskbar or a script does without one.
void requestClose(const QString &windowId) {
    // Window 0 would name the window under the pointer, and the message would carry no window.
    const xcb_window_t window = windowNumber(windowId);
    ASSERT_NE(window, xcb_window_t(XCB_WINDOW_NONE)) << "no window id: '" << windowId.toStdString() << "'";
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    const xcb_atom_t deleteWindow = internAtom(x, "WM_DELETE_WINDOW");
    xcb_disconnect(x);
    sendClientMessage(window, window, "WM_PROTOCOLS", XCB_EVENT_MASK_NO_EVENT, deleteWindow, XCB_CURRENT_TIME);
}

// Asks the running window manager to close the window, as a taskbar or pager does
// (_NET_CLOSE_WINDOW to the root window); the window manager sends the window its close.
void requestCloseThroughTheWindowManager(const QString &windowId) {
    const xcb_window_t window = windowNumber(windowId);
    ASSERT_NE(window, xcb_window_t(XCB_WINDOW_NONE)) << "no window id: '" << windowId.toStdString() << "'";
    constexpr std::uint32_t kFromAPager = 2;
    sendClientMessage(XCB_WINDOW_NONE, window, "_NET_CLOSE_WINDOW",
                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                      XCB_CURRENT_TIME, kFromAPager);
}

// Whether the window is on the screen: mapped, with every window above it (a window manager's
// frame) mapped too. A window that no longer exists is not.
bool onScreen(xcb_connection_t *x, const QString &windowId) {
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        x, xcb_get_window_attributes(x, windowNumber(windowId)), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// A window manager on the virtual X server while the object lives, once it has taken the screen.
class RunningWindowManager {
public:
    RunningWindowManager() {
        manager_.setStandardOutputFile(QProcess::nullDevice());
        manager_.setStandardErrorFile(QProcess::nullDevice());
        manager_.start(QStringLiteral("openbox"), {});
        managing_ = test::waitUntil([] {
            xcb_connection_t *x = xcb_connect(nullptr, nullptr);
            xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
                x, xcb_get_selection_owner(x, internAtom(x, "WM_S0")), nullptr);
            const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
            xcb_disconnect(x);
            return owned;
        });
    }
    ~RunningWindowManager() {
        manager_.kill();
        manager_.waitForFinished();
    }
    RunningWindowManager(const RunningWindowManager &) = delete;
    RunningWindowManager &operator=(const RunningWindowManager &) = delete;
    bool managing() const { return managing_; }

private:
    QProcess manager_;
    bool managing_ = false;
};

void stop(QProcess &window) {
    ::kill(pid_t(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitCode(), 0);
}

const QStringList kStepLines{
    "初始化 AppInfo ...",
    "初始化 RegionService ...",
    "配置开机自启 ...",
    "Windows 版本: ",
    "Windows 10 跳过窗口效果设置",
    "初始化数据库 ...",
    "初始化主题 ...",
    "加载最近路径 ...",
    "初始化 API 客户端 ...",
    "初始化崩溃上报 ...",
    "初始化版本检测 ...",
    "初始化系统通知 ...",
    "初始化临时收纳 ...",
    "启动 CLI IPC ...",
    "初始化窗口管理器 ...",
    "初始化系统托盘 ...",
    "初始化完成，准备显示窗口 ...",
    "启动界面 ...",
};
const QStringList kWindowReadyLines{
    "窗口就绪回调开始 ...", "显示窗口 ...", "窗口已显示，应用视觉效果 ...", "延时回调开始, isWindows11=false",
    "开始校正窗口尺寸 ...", "延时回调完成",
};

TEST(Startup, RunsItsStepsInOrderOnboardsOnceAndASecondStartShowsTheFirstWindow) {
    ASSERT_FALSE(serverRunning());
    QProcess first;
    first.setStandardOutputFile(QProcess::nullDevice());
    first.setStandardErrorFile(QProcess::nullDevice());
    first.start(test::hostExecutable(), {});
    ASSERT_TRUE(test::waitUntil(serverRunning, 60000));
    ASSERT_TRUE(test::waitUntil([] { return newestLog().contains(QStringLiteral("延时回调完成")); }, 30000));
    QString missing;
    EXPECT_TRUE(inOrder(newestLog(), kStepLines, &missing)) << missing.toStdString();
    EXPECT_TRUE(inOrder(newestLog(), kWindowReadyLines, &missing)) << missing.toStdString();
    EXPECT_TRUE(newestLog().contains(QStringLiteral("Win11=false")));
    // Without a tray on this desktop the tray's failure is logged and the start goes on.
    EXPECT_TRUE(newestLog().contains(QStringLiteral("系统托盘初始化失败: ")));
    // The interface draws its first frame once.
    ASSERT_TRUE(test::waitUntil([] { return newestLog().contains(QStringLiteral("首帧渲染完成")); }, 30000));
    EXPECT_EQ(newestLog().count(QStringLiteral("首帧渲染完成")), 1);

    // The first start switched launch at login on, with the executable quoted.
    const platform::LaunchAtLogin launch(QStringLiteral("Quillmarsh"), QString());
    EXPECT_TRUE(launch.isEnabled());
    const QString executable = QFileInfo(test::hostExecutable()).absoluteFilePath();
    EXPECT_TRUE(test::readFile(launch.entryPath()).contains("Exec=\"" + executable.toUtf8() + "\"\n"));
    QSettings settings(platform::appDataFolder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("auto_start_onboarded")).toString(), QStringLiteral("true"));

    // Without a tray, closing puts the window away by minimising it and the program runs on; a
    // second start shows it again and ends with 0.
    const QStringList shown = visibleWindows();
    ASSERT_EQ(shown.size(), 1);
    requestClose(shown.first());
    EXPECT_FALSE(test::waitUntil([&] { return first.state() != QProcess::Running; }, 2000));
    const int logsBefore = int(logFiles().size());
    const test::HostRun second = test::runHost({});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(test::waitUntil([] { return visibleWindows().size() == 1; }));
    ASSERT_EQ(logFiles().size(), logsBefore + 1);
    const QString secondLog = newestLog();
    EXPECT_TRUE(secondLog.contains(QStringLiteral("初始化 AppInfo ...")));
    for (const char *absent : {"初始化数据库", "初始化崩溃上报", "初始化临时收纳", "快捷键"}) {
        EXPECT_FALSE(secondLog.contains(QString::fromUtf8(absent))) << absent;
    }
    stop(first);

    // A later start writes nothing, even though the entry was removed since.
    launch.disable();
    QProcess later;
    later.setStandardOutputFile(QProcess::nullDevice());
    later.setStandardErrorFile(QProcess::nullDevice());
    later.start(test::hostExecutable(), {});
    ASSERT_TRUE(test::waitUntil(serverRunning, 60000));
    EXPECT_FALSE(launch.isEnabled());
    stop(later);
}

TEST(Startup, AHolderOfThePortThatNeverAnswersEndsTheStartWithZeroAndNoWindow) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 19527));
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection,
                     [&] { held.append(silent.nextPendingConnection()); });
    const test::HostRun run = test::runHost({});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(held.isEmpty());
    EXPECT_TRUE(visibleWindows().isEmpty());
    EXPECT_FALSE(newestLog().contains(QStringLiteral("初始化窗口管理器")));
}

TEST(Startup, AFailingStepEndsTheProcessWithOne) {
    // The data folder lies under a file: the settings and the database cannot be written.
    const test::TempFolder folder;
    const QString blocker = folder.write(QStringLiteral("blocker"), "x");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCALAPPDATA"), blocker + QStringLiteral("/data"));
    const test::HostRun run = test::runHost({}, environment, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("启动失败"))) << run.err.toStdString();
    EXPECT_FALSE(serverRunning());
}

// Starts a window process while another program holds the store's lock, up to its waiting line.
// `log` gets the start's own log: each start writes a file of its own.
void startUntilItWaitsForTheStore(QProcess &window, QString *log = nullptr) {
    const QStringList before = logFiles();
    window.setStandardOutputFile(QProcess::nullDevice());
    window.start(test::hostExecutable(), {});
    QString own;
    ASSERT_TRUE(test::waitUntil([&before, &own] {
        const QStringList files = logFiles();
        const auto added =
            std::ranges::find_if(files, [&before](const QString &file) { return !before.contains(file); });
        own = added == files.end() ? QString() : *added;
        return !own.isEmpty() && test::readFile(own).contains("数据库正被其他程序占用");
    })) << "running: "
        << (window.state() == QProcess::Running) << ", exit " << window.exitStatus() << "/"
        << window.exitCode() << ", log " << own.toStdString() << ": "
        << test::readFile(own).right(600).toStdString() << "; "
        << window.readAllStandardError().right(600).toStdString();
    if (log) {
        *log = own;
    }
}

// The id of the loading screen's window once it shows: a search now and then misses a shown
// window, and an empty id would close nothing.
void awaitShownWindow(QProcess &window, QString *windowId) {
    QStringList shown;
    ASSERT_TRUE(test::waitUntil([&shown] {
        shown = visibleWindows();
        return shown.size() == 1;
    })) << "shown: '" << shown.join(' ').toStdString() << "', running: " << (window.state() == QProcess::Running)
        << ", exit " << window.exitStatus() << "/" << window.exitCode() << ": "
        << window.readAllStandardError().right(600).toStdString();
    *windowId = shown.first();
}

// Starts a window process while another program holds the store's lock, up to the window of its
// loading screen.
void startWaitingForTheStore(QProcess &window) {
    ASSERT_NO_FATAL_FAILURE(startUntilItWaitsForTheStore(window));
    QString windowId;
    ASSERT_NO_FATAL_FAILURE(awaitShownWindow(window, &windowId));
}

// An end is asked for at a random time in the first three seconds after the waiting line, as soon
// as the loading screen shows if it does not yet: while it is first drawn, and across its first
// tries of the lock.
constexpr int kLatestAskMs = 3000;

struct Ending {
    int askedAtMs = 0;
    // From when the ask has been passed on to the program to its window's leaving the screen and
    // to the program's end; -1: not within 10 s.
    qint64 offScreenMs = -1;
    qint64 endedMs = -1;

    bool within(qint64 boundMs) const {
        return offScreenMs >= 0 && offScreenMs <= boundMs && endedMs >= 0 && endedMs <= boundMs;
    }
};

// Times from now the window's leaving the screen and the program's end, for up to 10 s.
void timeTheEnd(QProcess &waiting, const QString &windowId, Ending *ending) {
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && (ending->offScreenMs < 0 || ending->endedMs < 0)) {
        if (ending->offScreenMs < 0 && !onScreen(x, windowId)) {
            ending->offScreenMs = clock.elapsed();
        }
        if (ending->endedMs < 0 && (waiting.waitForFinished(5) || waiting.state() == QProcess::NotRunning)) {
            ending->endedMs = clock.elapsed();
        }
    }
    xcb_disconnect(x);
}

using EndOfAWaitingStart = void (*)(QProcess &, const QString &windowId);

// Twenty starts wait for the locked store; each is asked to end by `end` at a random time from its
// waiting line on.
void timeEndingsOfWaitingStarts(EndOfAWaitingStart end, QList<Ending> *endings) {
    test::HeldStoreLock lock;
    for (int round = 0; round < 20; ++round) {
        QProcess waiting;
        QString log;
        ASSERT_NO_FATAL_FAILURE(startUntilItWaitsForTheStore(waiting, &log));
        Ending ending;
        ending.askedAtMs = int(QRandomGenerator::global()->bounded(kLatestAskMs));
        test::waitUntil([] { return false; }, ending.askedAtMs);
        QString windowId;
        ASSERT_NO_FATAL_FAILURE(awaitShownWindow(waiting, &windowId));
        // Timed from when the ask has been passed on to the program: the X server has the close
        // (the senders wait for its answer to a later request), or the signal is sent.
        ASSERT_NO_FATAL_FAILURE(end(waiting, windowId));
        timeTheEnd(waiting, windowId, &ending);
        endings->append(ending);
        if (ending.endedMs < 0) {
            waiting.kill();
            waiting.waitForFinished();
            continue;
        }
        EXPECT_EQ(waiting.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(waiting.exitCode(), 0);
        EXPECT_FALSE(QString::fromUtf8(test::readFile(log)).contains(QStringLiteral("初始化主题 ...")));
    }
}

void closeStraightToTheWindow(QProcess &, const QString &windowId) {
    requestClose(windowId);
}

void closeThroughTheWindowManager(QProcess &, const QString &windowId) {
    requestCloseThroughTheWindowManager(windowId);
}

void sendStopSignal(QProcess &window, const QString &) {
    ::kill(pid_t(window.processId()), SIGTERM);
}

// The loading screen's close, whichever way it comes, or a stop signal, takes the window off the
// screen and ends a start waiting for the locked store with 0 within the bound, every time,
// whenever it comes. The close straight to the window comes alone, with no window manager to send
// other events around it.
void expectEveryWaitingStartEndsWithin(qint64 boundMs) {
    struct Way {
        const char *name;
        EndOfAWaitingStart end;
        bool underAWindowManager;
    };
    const Way ways[] = {
        {"closed straight to the window", closeStraightToTheWindow, false},
        {"closed through the window manager", closeThroughTheWindowManager, true},
        {"stopped", sendStopSignal, false},
    };
    for (const Way &way : ways) {
        std::optional<RunningWindowManager> manager;
        if (way.underAWindowManager) {
            manager.emplace();
            ASSERT_TRUE(manager->managing()) << "openbox did not take the screen";
        }
        QList<Ending> endings;
        ASSERT_NO_FATAL_FAILURE(timeEndingsOfWaitingStarts(way.end, &endings));
        QStringList times;
        for (const Ending &ending : endings) {
            times.append(
                QStringLiteral("%1/%2@%3").arg(ending.offScreenMs).arg(ending.endedMs).arg(ending.askedAtMs));
        }
        const std::string seen = std::string(way.name) +
                                 ", ms until off screen/ended@asked after the waiting line: " +
                                 times.join(' ').toStdString();
        std::cout << seen << std::endl;
        EXPECT_TRUE(std::ranges::all_of(endings, [boundMs](const Ending &ending) { return ending.within(boundMs); }))
            << seen;
    }
}

TEST(Startup, ALoadingScreensCloseOrAStopSignalEndsAStartWaitingForALockedStoreWithinASecond) {
    ASSERT_FALSE(serverRunning());
    expectEveryWaitingStartEndsWithin(1000);
}

TEST(Startup, ALoadingScreensCloseOrAStopSignalEndsAStartWaitingForALockedStoreWithinTwoSecondsUnderLoad) {
    ASSERT_FALSE(serverRunning());
    // Twice as many busy loops as processors, at nice 10.
    const test::BusyLoad load(2 * QThread::idealThreadCount(), 10);
    expectEveryWaitingStartEndsWithin(2000);
}

// The program's windows whose whole name is `name`, shown or not.
QStringList windowsNamed(const QString &name) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--name"), u'^' + name + u'$'})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString selectionOwnerWindow() {
    const QStringList found = windowsNamed(QStringLiteral("Qt Selection Owner for ") + kHostWindowName);
    return found.size() == 1 ? found.first() : QString();
}

// The window of one pixel that the render loop makes about the first frame, never shown.
QString renderLoopWindow() {
    for (const QString &window : windowsNamed(kHostWindowName)) {
        if (xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                .contains(QStringLiteral("WIDTH=1\nHEIGHT=1\n"))) {
            return window;
        }
    }
    return {};
}

QString shownWindow() {
    const QStringList shown = visibleWindows();
    return shown.size() == 1 ? shown.first() : QString();
}

// Starts a window process while another program holds the store's lock, up to its waiting line
// or, once shown, up to its loading screen's window, and sends the window manager's close to the
// window `find` answers once there is one: the start ends with 0 within the bound.
void expectACloseEndsAWaitingStartWithin(QString (*find)(), bool onceShown, int boundMs) {
    QProcess waiting;
    if (onceShown) {
        ASSERT_NO_FATAL_FAILURE(startWaitingForTheStore(waiting));
    } else {
        ASSERT_NO_FATAL_FAILURE(startUntilItWaitsForTheStore(waiting));
    }
    QString windowId;
    ASSERT_TRUE(test::waitUntil([find, &windowId] {
        windowId = find();
        return !windowId.isEmpty();
    }));
    ASSERT_NO_FATAL_FAILURE(requestClose(windowId));
    const bool ended = waiting.waitForFinished(boundMs);
    EXPECT_TRUE(ended) << "window " << windowId.toStdString() << " closed, still running after " << boundMs
                       << " ms";
    if (!ended) {
        waiting.kill();
        waiting.waitForFinished();
        return;
    }
    EXPECT_EQ(waiting.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(waiting.exitCode(), 0);
}

// Besides the loading screen's window the program owns two windows of the toolkit's own that are
// never shown and carry its name too: a tool that picks the program's window by name may close
// either. A close sent to any of them ends a start that waits for the locked store, with 0.
TEST(Startup, ACloseSentToAnyWindowOfAStartWaitingForALockedStoreEndsItWithZeroWithinASecond) {
    ASSERT_FALSE(serverRunning());
    test::HeldStoreLock lock;
    const std::pair<const char *, QString (*)()> targets[] = {
        {"selection owner", selectionOwnerWindow},
        {"render loop's window", renderLoopWindow},
        {"shown window", shownWindow},
    };
    for (const auto &[name, find] : targets) {
        SCOPED_TRACE(name);
        expectACloseEndsAWaitingStartWithin(find, true, 1000);
    }
}

// As the start says that it waits, the selection owner is the only window with the program's name.
// A close sent to it then is heard once the loading screen has been built.
TEST(Startup, ACloseSentToTheSelectionOwnerAsTheStartSaysItWaitsEndsItWithZero) {
    ASSERT_FALSE(serverRunning());
    test::HeldStoreLock lock;
    expectACloseEndsAWaitingStartWithin(selectionOwnerWindow, false, 30000);
}

TEST(Startup, AStoreLockedByAnotherProgramIsWaitedForOnTheLoadingScreen) {
    ASSERT_FALSE(serverRunning());
    test::HeldStoreLock lock;
    QProcess waiting;
    ASSERT_NO_FATAL_FAILURE(startWaitingForTheStore(waiting));
    // Longer than a write waits for the lock, and than the busy timeout: the start still waits.
    test::waitUntil([] { return false; }, 2 * int(Store::kBusyTimeout.count()));
    ASSERT_EQ(waiting.state(), QProcess::Running);
    EXPECT_FALSE(serverRunning());

    // Released, the start goes on: the loading screen's window gives way to the main window.
    lock.release();
    ASSERT_TRUE(test::waitUntil(serverRunning, 60000));
    EXPECT_TRUE(newestLog().contains(QStringLiteral("数据库已释放，继续启动 ...")));
    EXPECT_TRUE(test::waitUntil([] { return newestLog().contains(QStringLiteral("延时回调完成")); }));
    EXPECT_EQ(visibleWindows().size(), 1);
    stop(waiting);
}

} // namespace
