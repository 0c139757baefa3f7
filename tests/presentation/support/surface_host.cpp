/*
 * Shows a QML source in a window of its own, collects the warnings it raises, and finds, clicks
 * and photographs items in it. Warnings arrive by two routes, the engine's error callback and a
 * message handler for the whole process, and both end in one static list. That list and the saved
 * earlier handler belong to the process and not to a host, so hosts must live one after another,
 * not side by side.
 */
#include "presentation/support/surface_host.h"

#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace quillmarsh::test {

namespace {

QStringList &collected() {
    static QStringList warnings;
    return warnings;
}

QtMessageHandler previousHandler = nullptr;

// The category decides first and the text second: a warning logged under another category still
// counts when it names a ".qml:" position or a "qrc:/" path. A context without a category is read
// as an empty one.
bool comesFromQml(const QMessageLogContext &context, const QString &message) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    return category == QLatin1String("qml") || category == QLatin1String("js") || category.startsWith("qt.qml") ||
           message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String("qrc:/"));
}

void collectingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg && comesFromQml(context, message)) {
        collected().append(message);
    }
    // Passed on whether collected or not, so the test output still shows each message.
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

} // namespace

// "light" with "zh_CN" gives "light-zh".
QString Look::name() const {
    return theme + "-" + language.left(2);
}

Look Look::switched() const {
    return {theme == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"), language};
}

QList<Look> allLooks() {
    return {{"light", "zh_CN"}, {"light", "en_US"}, {"dark", "zh_CN"}, {"dark", "en_US"}};
}

void applyLook(const Look &look) {
    ThemeManager &preferences = ThemeManager::instance();
    preferences.setThemeMode(look.theme == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light);
    preferences.setLocale(AppLocale::parse(look.language));
}

SurfaceHost::SurfaceHost(QSize size) {
    // The list outlives its host, so without this a surface would be blamed for the warnings of
    // the one before.
    collected().clear();
    previousHandler = qInstallMessageHandler(collectingHandler);
    attachInterface(*view_.engine(), [](const QQmlError &error) {
        const QString warning = error.toString();
        if (!collected().contains(warning)) {
            collected().append(warning);
        }
    });
    view_.setResizeMode(QQuickView::SizeRootObjectToView);
    view_.resize(size);
}

SurfaceHost::~SurfaceHost() {
    // This runs before view_ is destroyed, so what is logged while the window is torn down goes to
    // the earlier handler and is not collected.
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

bool SurfaceHost::load(const QUrl &source, const QVariantMap &properties) {
    // Must come before setSource(), which creates the root object with these values.
    view_.setInitialProperties(properties);
    view_.setSource(source);
    if (view_.status() != QQuickView::Ready) {
        for (const QQmlError &error : view_.errors()) {
            collected().append(error.toString());
        }
        return false;
    }
    view_.show();
    // So false can also mean that the window loaded but was not exposed in time; warnings() may
    // then be empty.
    return waitUntil([this] { return view_.isExposed(); });
}

QStringList SurfaceHost::warnings() const {
    return collected();
}

namespace {

// The item of that name in the visual tree below the item (the item included): items a
// Repeater or Loader makes are visual children, not always object children.
QQuickItem *findVisual(QQuickItem *item, const QString &objectName) {
    // Depth first, the item before its children: when several share the name, the first in child
    // order wins.
    if (item->objectName() == objectName) {
        return item;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findVisual(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

QQuickItem *SurfaceHost::find(const QString &objectName) const {
    // The window's content holds the root item and the overlay where popups put their content.
    QQuickItem *content = view_.contentItem();
    if (QQuickItem *item = findVisual(content, objectName)) {
        return item;
    }
    // Falls back to object children, for items that have an owner in the tree but no place in the
    // visual one.
    return content->findChild<QQuickItem *>(objectName);
}

namespace {

QPoint centreOf(const QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

void SurfaceHost::click(QQuickItem *item) {
    QQuickTest::qWaitForPolish(&view_);
    QTest::mouseMove(&view_, centreOf(item));
    // Moving the pointer can start hover changes that lay the window out again, so it settles a
    // second time and the centre is worked out anew for the press.
    QQuickTest::qWaitForPolish(&view_);
    QTest::mouseClick(&view_, Qt::LeftButton, {}, centreOf(item));
}

bool SurfaceHost::click(const QString &objectName) {
    QQuickItem *item = find(objectName);
    if (item == nullptr) {
        return false;
    }
    click(item);
    return true;
}

QImage SurfaceHost::grab() {
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A gallery whose state arrives later (an answer, a task) says when it has it.
    QDeadlineTimer patience(30000);
    // A missing root or an undeclared "settled" ends the wait at once. When patience runs out the
    // picture is taken all the same.
    while (root() && root()->property("settled").isValid() && !root()->property("settled").toBool() &&
           !patience.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return view_.grabWindow();
}

} // namespace quillmarsh::test
