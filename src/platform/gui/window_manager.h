#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>

#include <functional>

namespace quillmarsh::platform {

// How the main window looks before it is first shown.
struct WindowOptions {
    QSize size;
    QSize minimumSize;
    bool titleBarHidden = false;
    bool skipTaskbar = false;
    // Centred on the display that holds the mouse cursor (the primary display when none does).
    bool centre = true;
};

// The main window's operations as the interface calls them, over one QQuickWindow. Close
// requests of the desktop are passed to the listeners instead of closing the window while
// prevent-close is on.
class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(QQuickWindow *window, QObject *parent = nullptr);
    ~WindowManager() override;

    // The window manager of the running program, nullptr before it is built.
    static WindowManager *instance();

    // Applies the options once, then starts the callback (nobody waits for it).
    QCoro::Task<void> waitUntilReadyToShow(WindowOptions options, std::function<void()> onReady);

    void setPreventClose(bool prevent);
    bool isPreventClose() const { return preventClose_; }
    void show();
    void focus();
    void hide();
    // Brings the window back: shown (restored when minimised), raised and focused.
    void showAndFocus();
    void minimize();
    void maximize();
    void restore();
    bool isMaximized() const;
    bool isVisible() const;
    void setSize(QSize size);
    // Lets the desktop move the window with the pointer (a drag on the interface's title bar).
    void startDragging();
    // Closes and frees the window for good.
    void destroy();

    QQuickWindow *window() const { return window_; }

Q_SIGNALS:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyOptions(const WindowOptions &options);

    QPointer<QQuickWindow> window_;
    bool preventClose_ = false;
};

} // namespace quillmarsh::platform
