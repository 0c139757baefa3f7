#pragma once

#include "support/host_process.h"

#include <QImage>
#include <QList>
#include <QQuickView>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace quillmarsh::test {

// One combination of theme and language the interface is shown in.
struct Look {
    QString theme;    // "light" or "dark"
    QString language; // "zh_CN" or "en_US"

    QString name() const;
    // The same language in the other brightness.
    Look switched() const;
};

// Light and dark, each in Chinese and English.
QList<Look> allLooks();
// Sets the look through the interface preferences, as the settings page does.
void applyLook(const Look &look);

// A QML surface (a page or a control gallery) in a window of its own. Every QML warning while it
// lives is collected, those of the engine and those logged by QML code alike.
class SurfaceHost {
public:
    explicit SurfaceHost(QSize size);
    ~SurfaceHost();

    // Loads the file with the initial properties and shows it; false when it does not load.
    bool load(const QUrl &source, const QVariantMap &properties = {});
    QQuickView &view() { return view_; }
    QQuickItem *root() const { return view_.rootObject(); }
    QStringList warnings() const;

    // The item of that objectName, or nullptr.
    QQuickItem *find(const QString &objectName) const;
    // Clicks the centre of the item once the window's layouts have settled, so that a layout
    // pending from the last input cannot move the item between aiming and pressing.
    void click(QQuickItem *item);
    // Clicks the item of that objectName; false when there is none.
    bool click(const QString &objectName);
    // Lets the window draw, and waits for a root property "settled", when it has one, to be true
    // (at most thirty seconds); then takes its picture.
    QImage grab();

private:
    QQuickView view_;
};

} // namespace quillmarsh::test
