/*
 * Gives galleries and Qt Quick tests cloud items and a folder of files without a cloud. A drawer
 * gets the real source for its data type, whose loader, deleter and download are then replaced by
 * local ones before the state is configured. One object serves the whole process, so the last
 * selection and the sample folder are shared by all engines.
 */
#include "presentation/support/workspace_samples.h"

#include "presentation/root_objects.h"
#include "presentation/templates_and_cloud/cloud_drawer_state.h"
#include "presentation/templates_and_cloud/cloud_rules_drawer.h"
#include "presentation/templates_and_cloud/workspace_cloud_sources.h"
#include "presentation/support/page_roots.h"
#include "services/library/cloud_payloads.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QJSEngine>
#include <QtQml/qqml.h>

namespace quillmarsh::test {

namespace {

using Json = nlohmann::ordered_json;

SyncDataItem sample(const QString &id, Json payload) {
    SyncDataItem item;
    item.id = id;
    item.payload = std::move(payload);
    return item;
}

// Valid and invalid items of each kind, in both languages' spirit.
QList<SyncDataItem> samplesOf(const QString &dataType) {
    if (dataType == cloud_payloads::kRuleTemplate) {
        return {sample("r1", Json{{"name", "整理下载 / Tidy downloads"}, {"description", "PDF → Documents"}}),
                sample("r2", Json{{"name", "Photos by year"}})};
    }
    if (dataType == cloud_payloads::kConditionTemplate) {
        // The conditions come once as a string holding JSON and once as a real array, so both
        // forms pass through the drawer.
        return {sample("c1", Json{{"name", "大文件 / Large files"}, {"description", "> 100 MB"},
                                  {"conditionsJson", "[{\"type\":\"size\",\"op\":\">\",\"value\":\"100MB\"}]"}}),
                sample("c2", Json{{"name", "Empty"}, {"conditionsJson", Json::array()}})};
    }
    if (dataType == cloud_payloads::kActionTemplate) {
        return {sample("a1", Json{{"name", "归档 / Archive"}, {"actions", Json::array({Json{{"type", "moveFile"}}})}}),
                sample("a2", Json{{"name", "No steps"}, {"actions", Json::array()}})};
    }
    if (dataType == cloud_payloads::kFileTypeGroup) {
        // Extensions stand with and without the leading dot on purpose: "jpg" beside ".png".
        return {sample("g1", Json{{"name", "图片 / Images"}, {"extensions", Json::array({"jpg", ".png", "gif", "webp"})}}),
                sample("g2", Json{{"name", "Documents"}, {"extensions", Json::array({".pdf", ".docx", ".xlsx"})}})};
    }
    if (dataType == cloud_payloads::kCommonDir) {
        // The home folder exists on any machine that runs this, while the second path is meant not
        // to.
        return {sample("d1", Json{{"path", QDir::homePath().toStdString()}}),
                sample("d2", Json{{"path", "/nowhere/Archive"}})};
    }
    // Every data type not matched above ends here, an unknown one included.
    return {sample("w1", Json{{"type", "dir"}, {"target", "/home/user/Finance"}, {"nature", "blacklist"},
                              {"description", "Never touch the books"}}),
            sample("w2", Json{{"type", "file"}, {"target", ".exe, .bat"}, {"nature", "whitelist"}})};
}

} // namespace

void WorkspaceSamples::configureCloudDrawer(QObject *drawer, const QString &dataType, bool selectMode) {
    // A null drawer or an object of another class is left as it is, without a message.
    auto *state = qobject_cast<CloudDrawerState *>(drawer);
    if (!state) {
        return;
    }
    const AppLocalizations texts(state->language());
    // The drawer state may keep the hooks longer than this object lives; the guarded pointer turns
    // a late selection into nothing.
    QPointer<WorkspaceSamples> self(this);
    WorkspaceCloudHooks hooks;
    hooks.owner = [] { return QStringLiteral("guest"); };
    hooks.reload = [](const QString &) {};
    hooks.warn = [](const QString &, const QString &) {};
    hooks.select = [self](const QString &kind, const Rule &) {
        if (self) {
            self->lastSelected_ = kind;
        }
    };
    // Only workspaceCloudSource() receives the hooks, so the select hook above serves the kinds
    // other than rule templates.
    CloudDrawerSource source = dataType == cloud_payloads::kRuleTemplate
                                   ? CloudRulesDrawer::source(*exposePageRoots().ruleViewModel(), {}, texts)
                                   : workspaceCloudSource(dataType, hooks, texts);
    const QList<SyncDataItem> items = samplesOf(dataType);
    // The items are captured by value because the loader runs after this function has returned.
    // Each load gives the same list, so an item that was deleted is back after a reload.
    source.loader = [items]() -> QCoro::Task<QList<SyncDataItem>> { co_return items; };
    source.deleter = [](SyncDataItem) -> QCoro::Task<void> { co_return; };
    source.download = [](SyncDataItem) -> QCoro::Task<void> { co_return; };
    // The source is moved from here on, so its replacements must all be set before this call.
    state->configure(std::move(source), selectMode, texts.t(selectMode ? "createFromCloud" : "manageCloudRules"));
}

QString WorkspaceSamples::sampleFolder() {
    // Filled on the first call only; later calls return the same folder, with whatever was changed
    // in it since.
    if (!folder_) {
        folder_ = std::make_unique<QTemporaryDir>();
        const std::pair<const char *, int> counts[] = {{".jpg", 6}, {".png", 4}, {".pdf", 3}, {".docx", 2}, {".mp3", 1}};
        for (const auto &[extension, count] : counts) {
            for (int n = 0; n < count; ++n) {
                // Opening for writing is what creates the file, and it stays empty. For ".jpg" the
                // names run from file0.jpg to file5.jpg.
                QFile(folder_->filePath(QStringLiteral("file%1%2").arg(n).arg(QLatin1String(extension)))).open(QIODevice::WriteOnly);
            }
        }
        // The seventeenth file, the one scans skip.
        QFile(folder_->filePath(QStringLiteral("desktop.ini"))).open(QIODevice::WriteOnly);
    }
    return folder_->path();
}

void WorkspaceSamples::exposeToInterface() {
    // One object for every engine the process makes (each gallery host has its own).
    static auto *samples = new WorkspaceSamples();
    qmlRegisterSingletonType<WorkspaceSamples>("Quillmarsh.Samples", 1, 0, "WorkspaceSamples",
                                               [](QQmlEngine *, QJSEngine *) -> WorkspaceSamples * {
                                                   // An engine takes ownership of a singleton its
                                                   // callback returns and would delete it when it goes.
                                                   // The next engine would then be handed a dead
                                                   // pointer.
                                                   QJSEngine::setObjectOwnership(samples, QJSEngine::CppOwnership);
                                                   return samples;
                                               });
}

} // namespace quillmarsh::test
