#include "core/user_context.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

TEST(UserContext, IsGuestUntilAUserIsSetAndAfterReset) {
    UserContext &context = UserContext::instance();
    EXPECT_EQ(&context, &UserContext::instance());
    EXPECT_EQ(context.uid(), "guest");
    EXPECT_TRUE(context.isGuest());

    context.setCurrentUid(QString("u-42"));
    EXPECT_EQ(context.uid(), "u-42");
    EXPECT_FALSE(context.isGuest());
    context.setCurrentUid(std::nullopt);
    EXPECT_TRUE(context.isGuest());

    context.setCurrentUid(QString("u-7"));
    context.reset();
    EXPECT_EQ(context.uid(), "guest");
}
