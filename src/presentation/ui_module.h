#pragma once

#include <QString>

#include <functional>

class QQmlEngine;
class QQmlError;

namespace quillmarsh {

// Before the first QML engine: the control style (Universal) and the bundled icon font.
void prepareInterface();

// Makes the QML module "Quillmarsh" importable in the engine (its files load by "qrc:" URL:
// kInterfaceRoot + "widgets/Icon.qml"), and hands every QML warning of the engine to the sink
// when one is given.
void attachInterface(QQmlEngine &engine, std::function<void(const QQmlError &)> warningSink = {});

inline constexpr const char *kInterfaceRoot = "qrc:/qt/qml/Quillmarsh/";

} // namespace quillmarsh
