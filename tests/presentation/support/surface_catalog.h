#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace quillmarsh::test {

// A page or control gallery that the all-pages test loads in every look and the screenshot run
// draws. Each issue that builds a page adds its row to allSurfaces().
struct Surface {
    QString name;
    QString file; // under the source tree
    QSize size;
    QVariantMap properties;
    // Run before and after the surface is shown in each look: the state of the program it
    // shows that no gallery can make itself (a signed-in user, a failing cloud).
    std::function<void()> setUp = [] {};
    std::function<void()> tearDown = [] {};
};

// A surface's set-up for as long as the scene lives.
class SurfaceScene {
public:
    explicit SurfaceScene(const Surface &surface) : surface_(surface) { surface_.setUp(); }
    ~SurfaceScene() { surface_.tearDown(); }
    SurfaceScene(const SurfaceScene &) = delete;
    SurfaceScene &operator=(const SurfaceScene &) = delete;

private:
    const Surface &surface_;
};

QList<Surface> allSurfaces();

} // namespace quillmarsh::test
