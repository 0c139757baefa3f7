#pragma once

#include <QObject>

#include <functional>

class QQuickWindow;

namespace quillmarsh {

// Runs an action once, after the window has drawn its next frame (the first one of a window
// that has not drawn yet).
class FirstFrameWatch : public QObject {
    Q_OBJECT
public:
    FirstFrameWatch(QQuickWindow &window, std::function<void()> onFirstFrame, QObject *parent = nullptr);

private:
    void fire();

    QMetaObject::Connection connection_;
    std::function<void()> onFirstFrame_;
};

} // namespace quillmarsh
