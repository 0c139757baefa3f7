#include "data/repositories/intent_repository.h"

namespace quillmarsh {

namespace {

SqlFilter byId(int64_t id) {
    return SqlFilter().equals("id", id);
}

} // namespace

int64_t IntentRepository::open(FileIntent &intent) {
    return store_.write([&] {
        intent.createdAt = DateTime::now();
        return store_.fileIntents().put(intent);
    });
}

void IntentRepository::setPhase(int64_t id, const QString &phase) {
    store_.write([&] { store_.fileIntents().update("\"phase\" = ?", {phase}, byId(id)); });
}

void IntentRepository::setPhase(int64_t id, const QString &phase, const QString &detail) {
    store_.write([&] {
        store_.fileIntents().update("\"phase\" = ?, \"detail\" = ?", {phase, detail}, byId(id));
    });
}

void IntentRepository::close(int64_t id) {
    store_.write([&] { store_.fileIntents().removeWhere(byId(id)); });
}

void IntentRepository::closeUndone(int64_t id, int64_t logId, const QString &message) {
    store_.write([&] {
        store_.fileIntents().removeWhere(byId(id));
        store_.operationLogs().update("\"undone\" = 1, \"message\" = ?, \"timestamp\" = ?",
                                      {message, DateTime::now().utcMicros()}, byId(logId));
    });
}

QList<FileIntent> IntentRepository::openIntents() {
    return store_.fileIntents().select(SqlFilter().orderBy("\"id\""));
}

} // namespace quillmarsh
