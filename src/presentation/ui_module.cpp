/*
 * Sets up Qt Quick for the program: style and glyph font once per process, types and import path
 * for an engine, and an item that follows its window's size. prepareInterface belongs before the
 * first QML controls load, because the style cannot change afterwards.
 */
#include "presentation/ui_module.h"

#include "core/app_logger.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/widgets/glyph_table.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQuickStyle>

#include <utility>

// Generated with the QML module: registers its C++ types.
void qml_register_types_Quillmarsh();

namespace quillmarsh {

void prepareInterface() {
    static bool prepared = false;
    // Marked before the work, so a failed font load is not tried again.
    if (std::exchange(prepared, true)) {
        return;
    }
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    if (!GlyphTable::loadFont()) {
        if (AppLogger *logger = AppLogger::instance()) {
            logger->warn(QStringLiteral("main"), QStringLiteral("图标字体加载失败"));
        }
    }
}

void attachInterface(QQmlEngine &engine, std::function<void(const QQmlError &)> warningSink) {
    // A static initialiser runs once per process, so further engines skip the registration and do
    // only the steps below it.
    static const bool registered = [] {
        qml_register_types_Quillmarsh();
        // One object for the whole process, which the start-up loads before any engine exists;
        // every engine sees the same one.
        qmlRegisterSingletonType<ThemeManager>("Quillmarsh", 1, 0, "ThemeManager", [](QQmlEngine *, QJSEngine *) {
            ThemeManager *preferences = &ThemeManager::instance();
            // Without this an engine would own the singleton and delete the shared instance when
            // it is destroyed.
            QJSEngine::setObjectOwnership(preferences, QJSEngine::CppOwnership);
            return preferences;
        });
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (warningSink) {
        QObject::connect(&engine, &QQmlEngine::warnings, &engine, [sink = std::move(warningSink)](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings) {
                sink(warning);
            }
        });
    }
}

void fillWindow(QQuickWindow &window, QQuickItem &item) {
    QQuickItem *content = window.contentItem();
    item.setParentItem(content);
    // The signals below report only later changes, so the first size is set here.
    item.setSize(content->size());
    // With the item as context, the connection ends when the item is destroyed.
    QObject::connect(content, &QQuickItem::widthChanged, &item, [content, &item] { item.setSize(content->size()); });
    QObject::connect(content, &QQuickItem::heightChanged, &item, [content, &item] { item.setSize(content->size()); });
}

} // namespace quillmarsh
