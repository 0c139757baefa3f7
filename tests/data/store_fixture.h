#pragma once

#include "data/models/rule.h"
#include "data/services/database_service.h"
#include "support/test_environment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace quillmarsh::test {

// A database service opened in a fresh data folder of its own (LOCALAPPDATA points there).
struct OpenStore {
    TempFolder folder;
    DatabaseService db;

    OpenStore() {
        qputenv("LOCALAPPDATA", folder.path().toUtf8());
        db.init();
    }
    Store &store() { return db.store(); }
    QString dataFolder() const { return folder.file("brisk_ledger"); }
};

inline Rule makeRule(const QString &uuid, const std::optional<QString> &uid,
                     RuleKind kind = RuleKind::autoSort) {
    Rule rule;
    rule.uuid = uuid;
    rule.name = uuid;
    rule.uid = uid;
    rule.kind = kind;
    return rule;
}

// Until lifted, the store refuses to store a record of anything done to the file, as a store
// whose disk is full or whose lock is held refuses a write: a trigger in the file itself, so every
// connection to it meets it.
class RefusedRecords {
public:
    RefusedRecords(Store &store, const QString &sourcePath) : store_(store) {
        QString quoted = sourcePath;
        quoted.replace(u'\'', QStringLiteral("''"));
        store_.connection().exec(
            QStringLiteral("CREATE TRIGGER refused_records BEFORE INSERT ON \"OperationLog\" WHEN NEW.\"sourcePath\" = "
                           "'%1' BEGIN SELECT RAISE(ABORT, 'the store refuses this record'); END")
                .arg(quoted)
                .toStdString());
    }
    ~RefusedRecords() { lift(); }
    RefusedRecords(const RefusedRecords &) = delete;
    RefusedRecords &operator=(const RefusedRecords &) = delete;

    void lift() { store_.connection().exec("DROP TRIGGER IF EXISTS refused_records"); }

private:
    Store &store_;
};

// The uuids of the rules, in their order.
inline QStringList uuidsOf(const QList<Rule> &rules) {
    QStringList out;
    for (const Rule &rule : rules) {
        out.append(rule.uuid);
    }
    return out;
}

} // namespace quillmarsh::test
