/*
 * Steers one Qt Quick window for the rest of the program and lets a close request be turned into a
 * signal. The constructor puts the manager on the window as an event filter and makes it the one
 * instance() returns. Callers first apply size, flags and position through waitUntilReadyToShow(),
 * which leaves showing to them or to the callback. While closing is prevented, the filter swallows
 * the close event and emits closeRequested(), and destroy() is the way past that.
 */
#include "platform/gui/window_manager.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

namespace quillmarsh::platform {

namespace {
WindowManager *current = nullptr;

QScreen *screenUnderCursor() {
    // screenAt() gives null when the cursor lies on no screen, such as a gap between two monitors.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}
} // namespace

WindowManager::WindowManager(QQuickWindow *window, QObject *parent) : QObject(parent), window_(window) {
    window_->installEventFilter(this);
    current = this;
}

WindowManager::~WindowManager() {
    // A manager built later may have taken the place already, and it must stay registered.
    if (current == this) {
        current = nullptr;
    }
}

WindowManager *WindowManager::instance() {
    return current;
}

QCoro::Task<void> WindowManager::waitUntilReadyToShow(WindowOptions options, std::function<void()> onReady) {
    applyOptions(options);
    if (onReady) {
        // Started from the event loop, so the step that awaits this one is done first.
        QTimer::singleShot(0, this, std::move(onReady));
    }
    co_return;
}

void WindowManager::applyOptions(const WindowOptions &options) {
    if (!window_) {
        return;
    }
    window_->setFlag(Qt::FramelessWindowHint, options.titleBarHidden);
    window_->setFlag(Qt::Tool, options.skipTaskbar);
    window_->setMinimumSize(options.minimumSize);
    window_->resize(options.size);
    // A maximized or full-screen window would not keep the size and position set here.
    if (window_->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) {
        window_->setWindowStates(Qt::WindowNoState);
    }
    if (options.centre) {
        if (QScreen *screen = screenUnderCursor()) {
            window_->setScreen(screen);
            const QRect area = screen->availableGeometry();
            // An 800x600 window on a 1920x1040 area at the origin has centre (959, 519) and lands
            // at (559, 219).
            window_->setPosition(area.center() - QPoint(options.size.width() / 2, options.size.height() / 2));
        }
    }
}

void WindowManager::setPreventClose(bool prevent) {
    preventClose_ = prevent;
}

void WindowManager::show() {
    if (window_) {
        if (window_->windowStates() & Qt::WindowMinimized) {
            // Only the minimized bit goes, so a window that was also maximized comes back
            // maximized.
            window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
        }
        window_->show();
    }
}

void WindowManager::focus() {
    if (window_) {
        window_->raise();
        window_->requestActivate();
    }
}

void WindowManager::showAndFocus() {
    show();
    focus();
}

void WindowManager::hide() {
    if (window_) {
        window_->hide();
    }
}

void WindowManager::minimize() {
    if (window_) {
        window_->showMinimized();
    }
}

void WindowManager::maximize() {
    if (window_) {
        window_->showMaximized();
    }
}

void WindowManager::restore() {
    if (window_) {
        window_->showNormal();
    }
}

bool WindowManager::isMaximized() const {
    return window_ && (window_->windowStates() & Qt::WindowMaximized);
}

bool WindowManager::isVisible() const {
    return window_ && window_->isVisible();
}

void WindowManager::setSize(QSize size) {
    if (window_) {
        window_->resize(size);
    }
}

void WindowManager::startDragging() {
    if (window_) {
        window_->startSystemMove();
    }
}

void WindowManager::destroy() {
    if (window_) {
        // With the filter still in place, a prevented close would stop this one too.
        window_->removeEventFilter(this);
        window_->close();
        window_->deleteLater();
    }
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ && event->type() == QEvent::Close && preventClose_) {
        // A close event starts out accepted, and Qt would then close the window although the
        // filter consumed it.
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillmarsh::platform
