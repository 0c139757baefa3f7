#include "presentation/shell/first_frame_watch.h"

#include <QQuickWindow>

namespace quillmarsh {

FirstFrameWatch::FirstFrameWatch(QQuickWindow &window, std::function<void()> onFirstFrame, QObject *parent)
    : QObject(parent), onFirstFrame_(std::move(onFirstFrame)) {
    // The frame may be swapped on the render thread: the action runs on this object's thread.
    connection_ = connect(&window, &QQuickWindow::frameSwapped, this, &FirstFrameWatch::fire, Qt::QueuedConnection);
}

void FirstFrameWatch::fire() {
    if (!connection_) {
        return;
    }
    disconnect(connection_);
    connection_ = {};
    onFirstFrame_();
}

} // namespace quillmarsh
