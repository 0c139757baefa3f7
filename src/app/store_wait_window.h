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
// program, and so does the desktop's close sent to any other window of the program meanwhile; it
// goes away with the object.
class StoreWaitWindow {
public:
    // Shows the window in the user's language and look. Both are read from the settings file,
    // which the database's lock does not hold back; the start's theme step reads them again.
    static QCoro::Task<std::unique_ptr<StoreWaitWindow>> show(QSize size);
    ~StoreWaitWindow();
    StoreWaitWindow(const StoreWaitWindow &) = delete;
    StoreWaitWindow &operator=(const StoreWaitWindow &) = delete;

private:
    StoreWaitWindow(QSize size, std::unique_ptr<platform::CloseRequests> closeRequests);

    // Ends the program when the user closes the window (not when it goes away with the object).
    class QuitOnClose : public QObject {
    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;
    };

    bool quitOnLastWindowClosed_;
    std::unique_ptr<platform::CloseRequests> closeRequests_;
    QuitOnClose quitOnClose_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickItem> screen_;
};

} // namespace quillmarsh
