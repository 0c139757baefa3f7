// An engine that serves texts may be torn down while the process exits, after the objects of
// the text lookup would have been destroyed (an engine kept until exit, as a benchmark does).
#include "presentation/ui_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillmarsh;

namespace {

// Shows one text through L10n on an engine that lives until the exit handlers run.
void showTextOnEngineKeptUntilExit() {
    static QQmlEngine engine;
    attachInterface(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quillmarsh\nQtObject { property string text: L10n.t(\"confirm\") }",
                      QUrl());
    QScopedPointer<QObject> object(component.create());
    if (!object || object->property("text").toString().isEmpty()) {
        std::exit(2);
    }
}

TEST(TextLookupDeathTest, EngineTornDownAtExitEndsTheProcessCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            showTextOnEngineKeptUntilExit();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
