#pragma once

#include "data/services/settings_store.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace quillmarsh {

// Settings writes that the caller starts and does not wait for: they run on the next turn of
// the event loop, the last write of a key replacing an earlier one still waiting. sync() runs
// the waiting ones at once (the program calls it before it quits). A write that fails is
// logged and otherwise dropped.
class DeferredSettingsWrites : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void(SettingsStore &)>;

    explicit DeferredSettingsWrites(QObject *parent = nullptr);
    ~DeferredSettingsWrites() override;

    void attach(std::unique_ptr<SettingsStore> store);
    // The store, or nullptr before attach().
    SettingsStore *store() const { return store_.get(); }

    // Does nothing while no store is attached.
    void write(const QString &key, Write write);
    void sync();

private:
    void schedule();

    std::unique_ptr<SettingsStore> store_;
    QList<QPair<QString, Write>> pending_;
    bool scheduled_ = false;
};

} // namespace quillmarsh
