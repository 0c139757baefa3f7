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

// The uuids of the rules, in their order.
inline QStringList uuidsOf(const QList<Rule> &rules) {
    QStringList out;
    for (const Rule &rule : rules) {
        out.append(rule.uuid);
    }
    return out;
}

} // namespace quillmarsh::test
