#pragma once

#include "platform/gui/close_requests.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>

#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace quillmarsh {

// The loading screen of a start that waits for a database another program holds locked, in a
// window of its own: the main window is made only once the database is open. Closing it ends the
// program at once, and so does the desktop's close sent to any other window of the program from
// the object's making on; it goes away with the object.
class StoreWaitWindow {
public:
    StoreWaitWindow();
    ~StoreWaitWindow();
    StoreWaitWindow(const StoreWaitWindow &) = delete;
    StoreWaitWindow &operator=(const StoreWaitWindow &) = delete;

    // Shows the window in the user's language and look. Both are read from the settings file,
    // which the database's lock does not hold back; the start's theme step reads them again.
    QCoro::Task<void> show(QSize size);

    // Takes the window off the screen and ends the process with 0 at once, without waiting for
    // its render thread or the graphics driver. Only while the start waits: no service is open
    // then, and every log line is on disk as it is written.
    [[noreturn]] void endProgram();

private:
    // Ends the program when the user closes the window (not when it goes away with the object).
    class EndOnClose : public QObject {
    public:
        explicit EndOnClose(StoreWaitWindow &owner) : owner_(owner) {}

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        StoreWaitWindow &owner_;
    };

    void build(QSize size);

    bool quitOnLastWindowClosed_;
    platform::CloseRequests closeRequests_;
    EndOnClose endOnClose_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickItem> screen_;
};

} // namespace quillmarsh
