#pragma once

#include <QString>

#include <functional>

class QQmlEngine;
class QQmlError;
class QQuickItem;
class QQuickWindow;

namespace quillmarsh {

// Before the first QML engine: the control style (Universal) and the bundled icon font. Later
// calls do nothing.
void prepareInterface();

// Makes the QML module "Quillmarsh" importable in the engine (its files load by "qrc:" URL:
// kInterfaceRoot + "widgets/Icon.qml"), and hands every QML warning of the engine to the sink
// when one is given.
void attachInterface(QQmlEngine &engine, std::function<void(const QQmlError &)> warningSink = {});

// Makes the item fill the window's content, following its size.
void fillWindow(QQuickWindow &window, QQuickItem &item);

inline constexpr const char *kInterfaceRoot = "qrc:/qt/qml/Quillmarsh/";

} // namespace quillmarsh
