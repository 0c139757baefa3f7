#include "app/store_wait_window.h"

#include "core/app_info.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace quillmarsh {

namespace {

// Leaves the event loop at once: a quit request would first ask every window to close, and the
// loading screen's may still be closing.
void quitAtOnce() {
    QCoreApplication::exit(0);
}

} // namespace

bool StoreWaitWindow::QuitOnClose::eventFilter(QObject *, QEvent *event) {
    if (event->type() == QEvent::Close) {
        quitAtOnce();
    }
    return false;
}

QCoro::Task<std::unique_ptr<StoreWaitWindow>> StoreWaitWindow::show(QSize size) {
    // Heard while the preferences load too: the start has already said that it waits.
    auto closeRequests = std::make_unique<platform::CloseRequests>(quitAtOnce);
    QCoro::Task<void> preferencesLoading = ThemeManager::instance().init();
    co_await preferencesLoading;
    co_return std::unique_ptr<StoreWaitWindow>(new StoreWaitWindow(size, std::move(closeRequests)));
}

StoreWaitWindow::StoreWaitWindow(QSize size, std::unique_ptr<platform::CloseRequests> closeRequests)
    : quitOnLastWindowClosed_(QGuiApplication::quitOnLastWindowClosed()),
      closeRequests_(std::move(closeRequests)) {
    // Only the user's close ends the program, not this window going away once the start goes on.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    prepareInterface();
    engine_ = std::make_unique<QQmlEngine>();
    attachInterface(*engine_);
    window_ = std::make_unique<QQuickWindow>();
    window_->setTitle(AppInfo::instance().appName);
    window_->resize(size);
    window_->installEventFilter(&quitOnClose_);
    QQmlComponent component(engine_.get(),
                            QUrl(QString::fromLatin1(kInterfaceRoot) + "shell/StoreWaitScreen.qml"));
    screen_.reset(qobject_cast<QQuickItem *>(component.create()));
    if (screen_) {
        fillWindow(*window_, *screen_);
    }
    window_->show();
}

StoreWaitWindow::~StoreWaitWindow() {
    screen_.reset();
    window_.reset();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
}

} // namespace quillmarsh
