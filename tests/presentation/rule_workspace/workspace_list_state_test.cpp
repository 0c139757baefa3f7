// A list's questions: the coroutine awaiting one gets the person's answer, and finishes, frame
// freed, when the list goes first, finding the list gone rather than running on it.
#include "presentation/rule_workspace/workspace_list_state.h"

#include "support/host_process.h"

#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace quillmarsh;

namespace {

// What the awaiting coroutine met on its way back from the question.
struct Return {
    int resumed = 0;
    bool listAlive = false;
    QVariant answer;
};

class AskingList : public WorkspaceListState {
public:
    int rowCount(const QModelIndex & = {}) const override { return 0; }
    QVariant data(const QModelIndex &, int) const override { return {}; }

    // Asks, holding `held` in its frame, and uses the list again only if it is still there, as
    // the lists' own questions do.
    QCoro::Task<void> askHolding(std::shared_ptr<int> held, Return *back) {
        QPointer<AskingList> self(this);
        const QVariantMap question{{QStringLiteral("title"), QStringLiteral("Go on?")},
                                   {QStringLiteral("cancelText"), QStringLiteral("No")}};
        const QVariant answer = co_await ask(question);
        ++back->resumed;
        back->answer = answer;
        back->listAlive = !self.isNull();
        if (self) {
            self->usedAfterAnswer = true;
        }
        (void)held;
    }

    bool usedAfterAnswer = false;
};

// Starts the question as a page does, without keeping its task; answers the id of the dialog shown.
int startAsking(AskingList &list, const std::shared_ptr<int> &held, Return *back) {
    QSignalSpy shown(&list, &WorkspaceListState::dialogRequested);
    { [[maybe_unused]] QCoro::Task<void> dropped = list.askHolding(held, back); }
    EXPECT_TRUE(shown.wait(5000));
    return shown.isEmpty() ? -1 : shown.first().first().toInt();
}

} // namespace

TEST(WorkspaceListStateTest, AnAnsweredQuestionResumesWithTheAnswerOnTheLivingList) {
    AskingList list;
    Return back;
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> frame = held;
    list.answerDialog(startAsking(list, std::exchange(held, {}), &back), true);
    ASSERT_TRUE(test::waitUntil([&] { return back.resumed > 0; }, 5000));
    EXPECT_EQ(back.resumed, 1);
    EXPECT_EQ(back.answer, QVariant(true));
    EXPECT_TRUE(back.listAlive);
    EXPECT_TRUE(list.usedAfterAnswer);
    EXPECT_TRUE(frame.expired());
}

// The list goes: before its dialog was shown, while it is shown, or after the person answered but
// before the answer came back.
TEST(WorkspaceListStateTest, AQuestionWhoseListGoesFinishesOnceFreesItsFrameAndFindsTheListGone) {
    enum class Goes { BeforeShown, WhileShown, AfterAnswered };
    for (const Goes goes : {Goes::BeforeShown, Goes::WhileShown, Goes::AfterAnswered}) {
        SCOPED_TRACE(static_cast<int>(goes));
        auto list = std::make_unique<AskingList>();
        Return back;
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> frame = held;
        if (goes == Goes::BeforeShown) {
            [[maybe_unused]] QCoro::Task<void> dropped = list->askHolding(std::exchange(held, {}), &back);
        } else {
            const int id = startAsking(*list, std::exchange(held, {}), &back);
            if (goes == Goes::AfterAnswered) {
                list->answerDialog(id, true);
            }
        }
        list.reset();
        EXPECT_TRUE(test::waitUntil([&] { return frame.expired(); }, 2000));
        EXPECT_EQ(back.resumed, 1);
        EXPECT_FALSE(back.listAlive);
    }
}
