// The run log page with 200 rows from a store of 1,000,000 records, made offscreen up to the
// first frame that shows the rows (its load from the store included), against a plain ListView
// of the same 200 rows as text. Both use the one engine of the run, as the program does.
#include "million_log_store.h"
#include "ratio_report.h"

#include "data/services/api/api_client.h"
#include "presentation/root_objects.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"
#include "presentation/view_models/log_view_model.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>

#include <optional>

#include <benchmark/benchmark.h>

namespace quillmarsh {
namespace {

constexpr int kRows = 200;
const QUrl kPage(QStringLiteral("qrc:/qt/qml/Quillmarsh/run_log/RunLogPage.qml"));

// The interface and its root objects over the store, once per run. One QML engine for every
// window, as in the program: types are compiled once per run.
struct Interface {
    bench::MillionLogStore store;
    RootObjects roots;
    QQmlEngine engine;

    Interface() {
        // No cloud: a closed loopback port answers every request with a connection error.
        QCoro::waitFor(ApiClient::initialize(std::make_shared<SecureTokenStorage>(),
                                             ApiClientSettings{QStringLiteral("http://127.0.0.1:9"), RequestTimeouts{}}));
        prepareInterface();
        QCoro::waitFor(ThemeManager::instance().init());
        ThemeManager::instance().setLogPageSize(kRows);
        roots.exposeToInterface();
        attachInterface(engine);
    }
};

// Made on first use, and owned by main() below the application object: everything is torn down
// before main() returns, as in the program, and the store's temporary folder is removed.
std::optional<Interface> *interfaceOfRun = nullptr;

Interface &interface() {
    if (!interfaceOfRun->has_value()) {
        interfaceOfRun->emplace();
    }
    return **interfaceOfRun;
}

// Shows the view and runs the event loop until the condition holds and a frame was drawn after it.
void showUntilDrawn(QQuickView &view, const std::function<bool()> &ready) {
    bool drawn = false;
    bool wasReady = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { drawn = wasReady; });
    view.resize(1100, 800);
    view.show();
    const QDeadlineTimer deadline(60000);
    while (!drawn && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!wasReady && ready()) {
            wasReady = true;
            view.update();
        }
    }
}

void BM_RunLogPage200(benchmark::State &state) {
    LogViewModel *logs = interface().roots.logViewModel();
    for (auto _ : state) {
        QQuickView view(&interface().engine, nullptr);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(kPage);
        QQuickItem *table = nullptr;
        showUntilDrawn(view, [&] {
            table = table ? table : view.rootObject()->findChild<QQuickItem *>(QStringLiteral("runLogTable"));
            return !logs->isLoading() && logs->rawLogCount() == kRows && table && table->isVisible();
        });
    }
}
BENCHMARK(BM_RunLogPage200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainListView200(benchmark::State &state) {
    LogViewModel *logs = interface().roots.logViewModel();
    QCoro::waitFor(logs->loadLogs(kRows));
    QStringList rows;
    for (const OperationLog &log : logs->logs()) {
        rows << log.timestamp.toLocal().toQDateTime().toString(QStringLiteral("HH:mm:ss")) + " " + log.ruleName +
                    " " + log.sourcePath;
    }
    for (auto _ : state) {
        QQuickView view(&interface().engine, nullptr);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nListView { property alias rows: listView.model; id: listView;"
                          " delegate: Text { required property string modelData; height: 56; text: modelData } }",
                          QUrl());
        auto *list = qobject_cast<QQuickItem *>(component.createWithInitialProperties({{"rows", rows}}));
        view.setContent(QUrl(), &component, list);
        showUntilDrawn(view, [&] { return list->property("count").toInt() == kRows; });
    }
}
BENCHMARK(BM_PlainListView200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char appName[] = "bench";
    char *appArgv[] = {appName, nullptr};
    QGuiApplication app(appArgc, appArgv);
    std::optional<quillmarsh::Interface> interface;
    quillmarsh::interfaceOfRun = &interface;
    return quillmarsh::bench::runWithRatios(argc, argv, {{"BM_RunLogPage200", "BM_PlainListView200", 3.0}});
}
