#include "platform/gui/immediate_exit.h"

#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace quillmarsh::platform {
namespace {

pid_t threadId() {
    return pid_t(::syscall(SYS_gettid));
}

// A thread set to the lowest priority, as the graphics driver sets its shader cache's, until the
// object goes.
class LowPriorityThread {
public:
    LowPriorityThread() {
        std::promise<pid_t> started;
        thread_ = std::thread([this, &started] {
            const sched_param none{};
            ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none);
            ::setpriority(PRIO_PROCESS, id_t(threadId()), 19);
            started.set_value(threadId());
            end_.get_future().wait();
        });
        id_ = started.get_future().get();
    }
    ~LowPriorityThread() {
        end_.set_value();
        thread_.join();
    }
    pid_t id() const { return id_; }

private:
    std::promise<void> end_;
    std::thread thread_;
    pid_t id_ = 0;
};

// Before the end at once, a thread at the lowest priority gets this thread's scheduling, and its
// niceness too where the system lets a niceness be raised back.
TEST(ImmediateExit, EveryOtherThreadIsGivenThisThreadsPriorityBeforeTheEnd) {
    const LowPriorityThread low;
    ASSERT_EQ(::sched_getscheduler(low.id()), SCHED_BATCH);
    ASSERT_EQ(::getpriority(PRIO_PROCESS, id_t(low.id())), 19);

    giveEveryThreadThisThreadsPriority();

    EXPECT_EQ(::sched_getscheduler(low.id()), SCHED_OTHER);
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (::geteuid() == 0) {
        EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(low.id())), own);
    } else {
        std::cout << "not run as the superuser: the niceness of 19 may stay" << std::endl;
    }
    EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
}

} // namespace
} // namespace quillmarsh::platform
