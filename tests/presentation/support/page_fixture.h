#pragma once

#include "support/test_environment.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace quillmarsh::test {

// What the Qt Quick tests of the pages set up on real parts, as the context property
// PageFixture: run log records of the user before sign-in ("guest") in the process's store,
// real files and folders in a temporary folder, a real move through the rule engine.
class PageFixture : public QObject {
    Q_OBJECT
public:
    explicit PageFixture(QObject *parent = nullptr);
    ~PageFixture() override;

    Q_INVOKABLE void clearLogs();
    // Stores a record of the action type at the given local time; answers its id.
    Q_INVOKABLE qint64 putLog(const QString &ruleName, bool success, const QString &actionType,
                              const QString &sourcePath, const QDateTime &at,
                              const QString &errorMessage = QString());
    // A real move of a new file by the rule engine: {"source", "target"}.
    Q_INVOKABLE QVariantMap moveRealFile(const QString &name);
    // A fresh folder for one test; its files are written with write().
    Q_INVOKABLE QString newFolder();
    Q_INVOKABLE QString write(const QString &path, int size = 0);
    Q_INVOKABLE QString mkdir(const QString &path);
    Q_INVOKABLE static bool exists(const QString &path);
    Q_INVOKABLE static QString readText(const QString &path);
    // The width a freshly started program reads for the run log column.
    Q_INVOKABLE static double storedColumnWidth(const QString &column);
    // From now on web addresses handed to the desktop land in webAddressesOpened instead of a
    // browser.
    Q_INVOKABLE void catchWebAddresses();
    Q_INVOKABLE QStringList webAddressesOpened() const { return webAddresses_; }
    // The guest's rules become enabled rules of these names in this order, each on a folder of
    // its own; the root rule list shows them once this returns.
    Q_INVOKABLE void replaceRules(const QStringList &names);
    // Stores an enabled automatic rule of the current user through the pages' rule view model,
    // which shows it; answers its uuid.
    Q_INVOKABLE QString putRule(const QString &name, const QString &description);
    // Stores a condition template of the owner holding the condition tree's JSON text.
    Q_INVOKABLE void putConditionTemplate(const QString &owner, const QString &name, const QString &conditionsJson);

public Q_SLOTS:
    void openWebAddress(const QUrl &url) { webAddresses_.append(url.toString()); }

private:
    QStringList webAddresses_;
    std::unique_ptr<TempFolder> folder_;
};

} // namespace quillmarsh::test
