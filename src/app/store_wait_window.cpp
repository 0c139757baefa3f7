#include "app/store_wait_window.h"

#include "core/app_info.h"
#include "platform/gui/immediate_exit.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace quillmarsh {

bool StoreWaitWindow::EndOnClose::eventFilter(QObject *, QEvent *event) {
    if (event->type() == QEvent::Close) {
        owner_.endProgram();
    }
    return false;
}

// Heard while the preferences load too: the start has already said that it waits.
StoreWaitWindow::StoreWaitWindow()
    : quitOnLastWindowClosed_(QGuiApplication::quitOnLastWindowClosed()),
      closeRequests_([this] { endProgram(); }), endOnClose_(*this) {
    // Only the user's close ends the program, not this window going away once the start goes on.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

StoreWaitWindow::~StoreWaitWindow() {
    screen_.reset();
    window_.reset();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
}

QCoro::Task<void> StoreWaitWindow::show(QSize size) {
    QCoro::Task<void> preferencesLoading = ThemeManager::instance().init();
    co_await preferencesLoading;
    build(size);
}

void StoreWaitWindow::build(QSize size) {
    prepareInterface();
    engine_ = std::make_unique<QQmlEngine>();
    attachInterface(*engine_);
    window_ = std::make_unique<QQuickWindow>();
    window_->setTitle(AppInfo::instance().appName);
    window_->resize(size);
    window_->installEventFilter(&endOnClose_);
    QQmlComponent component(engine_.get(),
                            QUrl(QString::fromLatin1(kInterfaceRoot) + "shell/StoreWaitScreen.qml"));
    screen_.reset(qobject_cast<QQuickItem *>(component.create()));
    if (screen_) {
        fillWindow(*window_, *screen_);
    }
    window_->show();
}

void StoreWaitWindow::endProgram() {
    // The look's settings writes still waiting for the event loop are the one thing to keep.
    ThemeManager::instance().sync();
    platform::exitAtOnce(window_.get(), 0);
}

} // namespace quillmarsh
