/*
 * Gives the workspace tests a signed-in user with loaded rules, and a recorder that stands in for
 * the person in front of a list. The fixture starts the process services and the local cloud,
 * signs in, binds the rule view model to the user and empties its rules, so each test begins from
 * the same state. The recorder listens to a list's notices and dialogs and answers its questions
 * from a queue, so answers must be queued before the action that asks.
 */
#pragma once

#include "core/user_context.h"
#include "data/repositories/library_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "presentation/rule_workspace/workspace_list_state.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"
#include "support/host_process.h"
#include "support/local_cloud_fixture.h"
#include "support/process_services.h"
#include "presentation/support/user_session.h"

#include <QSignalSpy>
#include <QUuid>

#include <deque>
#include <memory>

namespace quillmarsh::test {

// What a list showed and asked: its notices and dialogs, the dialogs answered from a queue
// (nothing queued: the dialog is closed without an answer).
struct ListWitness {
    struct Notice {
        QString severity, title, content;
        QVariantMap action;
    };

    // Both lambdas hold this witness by its address, so it must stay where it was built and live
    // for as long as the list may still emit.
    explicit ListWitness(WorkspaceListState &state) {
        QObject::connect(&state, &WorkspaceListState::notice,
                         [this](const QString &severity, const QString &title, const QString &content,
                                const QVariantMap &action) { notices.push_back({severity, title, content, action}); });
        QObject::connect(&state, &WorkspaceListState::dialogRequested,
                         [this, &state](int id, const QVariantMap &request) {
                             dialogs.push_back(request);
                             // Runs for every dialog, also for those that return below without an
                             // answer.
                             if (onDialog) {
                                 onDialog(request);
                             }
                             // A modal dialog, or one without a cancel text, is no question. It
                             // takes nothing from the queue, so the queued answers stay matched to
                             // the real questions.
                             if (request.value("modal").toBool() || request.value("cancelText").toString().isEmpty()) {
                                 return;
                             }
                             // With an empty queue this stays an invalid QVariant, which the list
                             // receives as closed without an answer.
                             QVariant answer;
                             if (!answers.empty()) {
                                 answer = answers.front();
                                 answers.pop_front();
                             }
                             state.answerDialog(id, answer);
                         });
    }

    // The dialog whose title is given, the last one shown.
    std::optional<QVariantMap> dialogTitled(const QString &title) const {
        // Searched from the back, so a title shown twice gives its latest request.
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
            if (it->value("title").toString() == title) {
                return *it;
            }
        }
        return std::nullopt;
    }

    std::vector<Notice> notices;
    std::vector<QVariantMap> dialogs;
    std::deque<QVariant> answers;
    // Runs when a dialog shows, before it is answered.
    std::function<void(const QVariantMap &)> onDialog;
};

// A user signed in through the stand-in, with the rule view model following them.
class WorkspaceFixture : public LocalCloudFixture {
protected:
    void SetUp() override {
        processServices();
        LocalCloudFixture::SetUp();
        forgetCachedUser();
        user = std::make_unique<UserViewModel>();
        // The view model is still loading after construction; the sign-in waits until that has
        // finished, so the two do not overlap.
        EXPECT_TRUE(waitUntil([&] { return !user->isLoading(); }));
        EXPECT_TRUE(awaitTask(user->loginWithWechatCode(signInCode(QStringLiteral("workspace")))));
        rules = std::make_unique<RuleViewModel>();
        rules->bindUserViewModel(user.get());
        awaitTask(rules->loadRules());
        // Every test starts without the presets a sign-in stores.
        for (const Rule &rule : QList<Rule>(rules->rules())) {
            // The loop goes over a copy of the list, because a delete changes the view model's own
            // rules while the loop runs.
            awaitTask(rules->deleteRule(rule.uuid));
        }
    }

    void TearDown() override {
        // The rule view model goes first, as it was bound to the user view model by a plain
        // pointer.
        rules.reset();
        stopUserServices();
    }

    QString uid() const { return UserContext::instance().uid(); }

    static RuleRepository ruleStore() { return RuleRepository(DatabaseService::instance().store()); }

    // A rule of the user that can run: existing folders, one condition, the given actions.
    Rule storedRule(const QString &name, bool enabled, int64_t priority, QList<ActionItem> actions = {}) {
        // Only builds the rule and its folders; it reaches the store when the test passes it to
        // store().
        Rule rule;
        rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        rule.uid = uid();
        rule.name = name;
        rule.isEnabled = enabled;
        rule.priority = priority;
        rule.sourceDirs = {folder.mkdir("in-" + name)};
        // The metadata repeats the path of sourceDirs, so a test that changes one has to change
        // the other.
        rule.sourceDirsMeta = QStringLiteral(R"([{"path":"%1","includeSubfolders":true}])").arg(rule.sourceDirs.first());
        ConditionItem condition;
        condition.type = ConditionType::extensionFilter;
        condition.operator_ = ConditionOperator::equals;
        condition.value = QStringLiteral("txt");
        rule.conditions = {condition};
        // Without actions the rule gets one with a fresh "out-" folder as its destination and the
        // other fields at their defaults.
        if (actions.isEmpty()) {
            ActionItem move;
            move.destination = folder.mkdir("out-" + name);
            actions = {move};
        }
        rule.actions = actions;
        return rule;
    }

    // Removes the condition and action templates a sign-in stored for the user.
    static void removeTemplatesOf(const QString &owner) {
        LibraryRepository library(DatabaseService::instance().store());
        for (const Rule &rule : library.getConditionTemplates(owner)) {
            // Condition templates are deleted by uuid, action templates by their row id.
            library.deleteConditionTemplate(rule.uuid);
        }
        for (const Rule &rule : library.getActionTemplates(owner)) {
            library.deleteActionTemplate(rule.id);
        }
    }

    void store(Rule rule) {
        // Saving goes past the view model, so it has to load again before rules shows the new
        // rule.
        ruleStore().saveRule(rule);
        awaitTask(rules->loadRules());
    }

    std::unique_ptr<UserViewModel> user;
    std::unique_ptr<RuleViewModel> rules;
};

} // namespace quillmarsh::test
