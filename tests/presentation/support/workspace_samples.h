#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quillmarsh::test {

// Samples for the workspace's galleries and Qt Quick tests, QML singleton "WorkspaceSamples" of
// the module "Quillmarsh.Samples". They have no cloud: configureCloudDrawer stands in for the
// page and sets a cloud drawer up with the page's own columns, rows and status marks for the
// data type, over a few sample items of that kind (downloads and deletes do nothing).
class WorkspaceSamples : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The same call the drawer makes on the page (RuleEngineShellPageState::configureCloudDrawer).
    Q_INVOKABLE void configureCloudDrawer(QObject *drawer, const QString &dataType, bool selectMode);
    // The data type of the last item chosen in select mode ("" before any).
    Q_INVOKABLE QString lastSelected() const { return lastSelected_; }
    // A folder of 16 files with five extensions (6, 4, 3, 2 and 1 of them) and one file every
    // scan skips, removed when the process ends.
    Q_INVOKABLE QString sampleFolder();

    static void exposeToInterface();

private:
    QString lastSelected_;
    std::unique_ptr<QTemporaryDir> folder_;
};

} // namespace quillmarsh::test
