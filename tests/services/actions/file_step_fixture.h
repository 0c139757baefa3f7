/*
 * Supplies the shared setup for tests that run one file step against real files in a temporary
 * folder. A test builds an item with `action`, wraps it with `request`, and awaits the handler;
 * what the step logs lands in `records` in the order it was logged. The callbacks point back into
 * the fixture, so a task must finish before the test ends.
 */
#pragma once

#include "data/models/action_item.h"
#include "data/models/operation_log.h"
#include "data/models/rule.h"
#include "platform/trash.h"
#include "services/actions/action_executor.h"
#include "services/actions/action_params.h"
#include "services/actions/execution_context.h"
#include "services/actions/file_utilities.h"
#include "services/actions/step_handler_group.h"
#include "services/actions/step_request_fixture.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QString>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <exception>
#include <ostream>
#include <vector>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the global namespace
// beside QString.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace quillmarsh::test {

// The path is taken by value so that it lives in the coroutine's own frame. The set is only
// pointed to and must outlive the task.
inline QCoro::Task<bool> allowUnlessListed(const QSet<QString> *blocked, QString path) {
    co_return !blocked->contains(path);
}

// A temporary folder, a bare executor, the records a step hands to its log, and a protection
// check that refuses exactly the paths a test puts in `blocked`.
class FileStepFixture : public ::testing::Test {
protected:
    TempFolder dir;
    ActionExecutor executor;
    std::vector<OperationLog> records;
    QSet<QString> blocked;

    ProtectionCheck protection() {
        // The set is read at each call, so a path blocked after a handler was built still counts.
        // The lambda is not a coroutine itself, so no task depends on its captures.
        return [this](QString path) { return allowUnlessListed(&blocked, std::move(path)); };
    }

    StepRequest request(const QString &path, const ActionItem &action,
                        ExecutionContext context = ExecutionContext::uiExecution(std::nullopt)) {
        Rule rule;
        rule.name = QStringLiteral("Tidy");
        rule.uuid = QStringLiteral("rule-1");
        return stepRequest(path, action, rule, [this](const OperationLog &record) { records.push_back(record); },
                           context);
    }

    static ActionItem action(ActionType type, std::optional<QString> destination = std::nullopt,
                             std::optional<QString> params = std::nullopt,
                             ConflictResolution strategy = ConflictResolution::rename) {
        ActionItem item;
        item.type = type;
        item.destination = std::move(destination);
        item.params = std::move(params);
        item.conflictStrategy = strategy;
        return item;
    }

    // The message of the error a task raises; empty when it raises none.
    template <typename T> static QString failureOf(QCoro::Task<T> task) {
        try {
            awaitTask(std::move(task));
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    // Everything in the home trash that came from path.
    static QStringList trashedFrom(const QString &path) {
        const QString files = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              QStringLiteral("/Trash/files");
        QStringList found;
        for (const QString &name :
             QDir(files).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString inTrash = files + u'/' + name;
            // A name in the trash can differ from the original one when names collide, so items
            // are matched by their recorded origin.
            if (platform::Trash::originalPath(inTrash) == path) {
                found << inTrash;
            }
        }
        return found;
    }
};

} // namespace quillmarsh::test
