// The sign-in life cycle over the local stand-in of the cloud, the private keyring and the
// program's real services.
#include "presentation/view_models/user_view_model.h"

#include "presentation/root_objects.h"
#include "presentation/theme/theme_manager.h"
#include "services/cloud/watchdog_sync_service.h"
#include "presentation/view_models/dashboard_view_model.h"
#include "presentation/view_models/log_view_model.h"
#include "presentation/view_models/rule_view_model.h"

#include "core/device_info_helper.h"
#include "core/user_context.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/store/codecs/rule_codec.h"
#include "data/store_fixture.h"
#include "platform/secure_store.h"
#include "services/automation/monitor_service.h"
#include "services/automation/retry_queue_manager.h"
#include "services/automation/scheduler_service.h"
#include "services/engine/rule_engine.h"
#include "support/host_process.h"
#include "support/await_task.h"
#include "support/local_cloud_fixture.h"
#include "presentation/support/program_session_fixture.h"
#include "presentation/support/user_session.h"
#include "support/process_services.h"

#include <QUuid>

using namespace quillmarsh;

namespace {

// Plays the sign-in life cycle on top of the base fixture's local server, log text and sign-in
// codes. Several tests call TearDown() themselves to end one program run; the tokens and the
// cached user outlast it, so the next checkedModel() acts as the following start.
class UserViewModelTest : public test::ProgramSessionFixture {
protected:
    // A view model after its start check.
    std::unique_ptr<UserViewModel> checkedModel() {
        // The model begins its check by itself, and isLoading() turns false at its end. EXPECT is
        // used because a fatal ASSERT cannot stand in a function that returns a value.
        auto model = std::make_unique<UserViewModel>();
        EXPECT_TRUE(test::waitUntil([&] { return !model->isLoading(); }));
        return model;
    }

    std::unique_ptr<UserViewModel> signedInModel(const QString &name) {
        auto model = checkedModel();
        EXPECT_TRUE(test::awaitTask(model->loginWithWechatCode(signInCode(name))));
        return model;
    }

    std::optional<QString> stored(const char *key) {
        return test::awaitTask(platform::SecureStore::read(QString::fromLatin1(key)));
    }

    // Writes the two entries from which a start without a server rebuilds the user. What a former
    // sign-in cached under these keys is replaced, so a test can tell the cached user from the one
    // the server knows.
    void cacheUser(const QString &id, const QString &email) {
        test::awaitTask(
            platform::SecureStore::write(QString::fromLatin1(UserViewModel::kCachedUserIdKey), id));
        test::awaitTask(
            platform::SecureStore::write(QString::fromLatin1(UserViewModel::kCachedEmailKey), email));
    }

    // True only when the rule engine and the retry scanner both run, so a false answer means that
    // at least one is stopped, not that both are. A test that needs both stopped asks each one
    // itself.
    static bool automationRuns() {
        return RuleEngine::instance().isActive() && RetryQueueManager::instance().isScannerRunning();
    }
};

TEST_F(UserViewModelTest, NoTokenOrAnExpiredOneEndsSignedOutWithoutAskingTheServer) {
    // The first pass has no token at all, the second one that ran out five seconds ago. The
    // requests add up over both passes, so an empty list after the second shows that neither start
    // asked the server.
    for (const bool expired : {false, true}) {
        if (expired) {
            test::awaitTask(
                ApiClient::instance().saveTokens("old", "old", QDateTime::currentDateTime().addSecs(-5)));
        }
        const auto model = checkedModel();
        EXPECT_FALSE(model->isLoggedIn());
        EXPECT_FALSE(model->state().user());
        EXPECT_TRUE(model->currentDeviceId().has_value());
        EXPECT_TRUE(requestsTo("/api/v1/auth/verify").empty());
    }
}

TEST_F(UserViewModelTest, ASignInKeepsTheTokenTwiceStartsAutomationAndLogsNoSecret) {
    int loggedInChanges = 0;
    auto model = checkedModel();
    // Connected after the start check, so the counter sees nothing but the change made by the
    // sign-in.
    QObject::connect(model.get(), &UserViewModel::isLoggedInChanged, [&] { ++loggedInChanges; });
    const QString code = signInCode(QStringLiteral("alice"));
    ASSERT_TRUE(test::awaitTask(model->loginWithWechatCode(code)));

    ASSERT_TRUE(model->state().user());
    const QString uid = *model->uid();
    EXPECT_TRUE(model->isLoggedIn());
    EXPECT_EQ(loggedInChanges, 1);
    const std::optional<QString> access = stored(SecureTokenStorage::kAccessTokenKey);
    ASSERT_TRUE(access);
    // The one token of the answer is kept under both keys, so the refresh entry must equal the
    // access entry.
    EXPECT_EQ(stored(SecureTokenStorage::kRefreshTokenKey), access);
    EXPECT_EQ(stored(UserViewModel::kCachedUserIdKey), uid);
    EXPECT_EQ(UserContext::instance().uid(), uid);
    EXPECT_TRUE(automationRuns());
    EXPECT_FALSE(RuleRepository(DatabaseService::instance().store()).getAllRules(uid).isEmpty()); // presets

    // The two lines that must be there also prove that the log was captured; without them the
    // missing code and token would say nothing.
    const QString log = logText();
    EXPECT_TRUE(log.contains("登录成功 userId=" + uid));
    EXPECT_TRUE(log.contains("认证完成 userId=" + uid));
    EXPECT_FALSE(log.contains(code));
    EXPECT_FALSE(log.contains(*access));

    // The next start finds the kept sign-in valid.
    TearDown();
    const auto next = checkedModel();
    EXPECT_TRUE(next->isLoggedIn());
    EXPECT_EQ(next->uid(), uid);
    EXPECT_TRUE(automationRuns());
}

TEST_F(UserViewModelTest, ASignInAnswerWithoutExpiryKeepsTheTokenForFifteenDays) {
    server->options().signInNamesExpiry = false;
    // The time is taken before the sign-in and again at the check, so the expiry has to lie
    // between the two plus fifteen days, however long the sign-in took. One second of slack on
    // either side absorbs rounding in the stored text.
    const QDateTime before = QDateTime::currentDateTime();
    const auto model = signedInModel(QStringLiteral("nora"));
    ASSERT_TRUE(model->isLoggedIn());
    const std::optional<QString> expiry = stored(SecureTokenStorage::kExpiresAtKey);
    ASSERT_TRUE(expiry);
    const QDateTime expiresAt = QDateTime::fromString(*expiry, Qt::ISODateWithMs);
    ASSERT_TRUE(expiresAt.isValid()) << expiry->toStdString();
    EXPECT_GE(expiresAt, before.addDays(15).addSecs(-1));
    EXPECT_LE(expiresAt, QDateTime::currentDateTime().addDays(15).addSecs(1));
}

TEST_F(UserViewModelTest, AnAnswerOfNotValidSignsOutButKeepsTheTokens) {
    // A token of another device is answered "valid": false.
    const QString code = signInCode(QStringLiteral("bob"));
    const AuthResult other =
        test::awaitTask(AuthApi().loginWithWechat(code, "other-device", "other", "1.0.0"));
    // The expiry lies a day ahead, so the start check cannot settle the matter locally and has to
    // ask the server, as the single verify request below confirms.
    test::awaitTask(ApiClient::instance().saveTokens(other.accessToken, other.accessToken,
                                                     QDateTime::currentDateTime().addDays(1)));
    const auto model = checkedModel();
    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_EQ(requestsTo("/api/v1/auth/verify").size(), 1u);
    EXPECT_EQ(stored(SecureTokenStorage::kAccessTokenKey), other.accessToken);
    EXPECT_FALSE(automationRuns());
}

TEST_F(UserViewModelTest, OnlyAnAnswerOf401ForgetsTheSignIn) {
    signedInModel(QStringLiteral("carol"));
    TearDown();
    const std::optional<QString> uid = stored(UserViewModel::kCachedUserIdKey);
    ASSERT_TRUE(uid);

    // A server error whose text holds "401" is not an authentication failure: the cached user
    // is signed in offline and the automation starts.
    localcloud::PathFault serverError;
    serverError.status = 500;
    serverError.message = QStringLiteral("trace 401-Unauthorized-7");
    server->addFault("/api/v1/auth/verify", serverError);
    auto offline = checkedModel();
    EXPECT_TRUE(offline->isLoggedIn());
    EXPECT_EQ(offline->uid(), uid);
    EXPECT_TRUE(test::waitUntil(automationRuns));
    EXPECT_TRUE(logText().contains("离线模式：使用本地缓存 userInfo"));
    TearDown();

    localcloud::PathFault unauthorized;
    unauthorized.status = 401;
    // The same stored sign-in now meets a real 401. The status decides, not the text, and both the
    // token and the cached user id are removed, so a later offline start has nothing to go on
    // with.
    server->addFault("/api/v1/auth/verify", unauthorized);
    const auto rejected = checkedModel();
    EXPECT_FALSE(rejected->isLoggedIn());
    EXPECT_FALSE(stored(SecureTokenStorage::kAccessTokenKey));
    EXPECT_FALSE(stored(UserViewModel::kCachedUserIdKey));
    EXPECT_TRUE(logText().contains("Token 已失效，清除本地 Token"));
}

TEST_F(UserViewModelTest, ARefreshWhoseModelIsGoneWhenTheAnswerComesTouchesNothing) {
    auto model = signedInModel(QStringLiteral("fiona"));
    // With the cached id gone beforehand, an id found at the end could only have been written by
    // the refresh after its model was destroyed.
    test::forgetCachedUser();
    // A QCoro task starts running when it is called, so the refresh is already under way when the
    // model is reset; awaiting it afterwards lets it run to its end without the model.
    QCoro::Task<void> refreshing = model->refreshUserInfo();
    model.reset();
    test::awaitTask(std::move(refreshing));
    EXPECT_FALSE(requestsTo("/api/v1/auth/verify").empty());
    EXPECT_FALSE(stored(UserViewModel::kCachedUserIdKey));
}

// Each operation's request is held by the stand-in while the model goes away; the answer that
// then comes must touch nothing of the model.
TEST_F(UserViewModelTest, AModelGoneWhileItsRequestIsUnderWayTouchesNothingOfIt) {
    using Operation = std::function<QCoro::Task<bool>(UserViewModel &)>;
    // Turns an operation without a result into one that yields false, so that the whole table can
    // share one check at the end. For these rows the false tells only that the coroutine finished.
    // The task is taken by value and so lives in the coroutine's own frame.
    const auto answered = [](QCoro::Task<void> task) -> QCoro::Task<bool> {
        co_await task;
        co_return false;
    };
    const struct {
        const char *path;
        bool signedIn;
        Operation start;
    } operations[] = {
        {"/api/v1/auth/wechat", false,
         [this](UserViewModel &model) { return model.loginWithWechatCode(signInCode(QStringLiteral("gina"))); }},
        {"/api/v1/auth/devices", true, [&](UserViewModel &model) { return answered(model.loadDevices()); }},
        {"/api/v1/auth/devices/7", true, [](UserViewModel &model) { return model.removeDevice(QStringLiteral("7")); }},
        {"/api/v1/auth/account", true, [](UserViewModel &model) { return model.deleteAccount(); }},
        {"/api/v1/auth/logout", true, [&](UserViewModel &model) { return answered(model.logout()); }},
        {"/api/v1/auth/verify", true, [&](UserViewModel &model) { return answered(model.refreshUserInfo()); }},
    };
    for (const auto &operation : operations) {
        SCOPED_TRACE(operation.path);
        auto model = operation.signedIn ? signedInModel(QStringLiteral("gina")) : checkedModel();
        localcloud::PathFault held;
        held.stall = true;
        server->addFault(operation.path, held);
        // Counted anew in each row, because the server's list may already hold earlier requests to
        // the same path: with two there, the wait below is for the third.
        const size_t before = requestsTo(operation.path).size();
        QCoro::Task<bool> running = operation.start(*model);
        // The model may go only once the request has reached the server; destroyed sooner, it
        // would leave at another point of the operation than the one meant here.
        ASSERT_TRUE(test::waitUntil([&] { return requestsTo(operation.path).size() == before + 1; }));
        model.reset();
        server->answerStalled();
        EXPECT_FALSE(test::awaitTask(std::move(running)));
        // The services started by the sign-in are process-wide and outlive the destroyed model, so
        // they are stopped before the next row begins.
        test::stopUserServices();
    }
}

TEST_F(UserViewModelTest, AnUnreachableServerWithoutCachedUserEndsSignedOutKeepingTheTokens) {
    signedInModel(QStringLiteral("dave"));
    TearDown();
    // Only the cached id goes; the tokens stay. Without an id the offline start has no user to
    // show, so it ends signed out, yet keeps the token for a time when the server answers again.
    test::awaitTask(platform::SecureStore::remove(QString::fromLatin1(UserViewModel::kCachedUserIdKey)));
    localcloud::PathFault dropped;
    dropped.drop = true;
    dropped.times = -1;
    server->addFault("/api/v1/auth/verify", dropped);
    const auto model = checkedModel();
    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_TRUE(stored(SecureTokenStorage::kAccessTokenKey));
}

TEST_F(UserViewModelTest, ACachedUserHoldsOnlyItsIdAndEmail) {
    signedInModel(QStringLiteral("erin"));
    TearDown();
    // Replaces the id given by the server, so the 777 seen below can only come from the cache. It
    // is stored as text and comes back as a number.
    cacheUser(QStringLiteral("777"), QStringLiteral("erin@example.org"));
    localcloud::PathFault dropped;
    dropped.drop = true;
    dropped.times = -1;
    server->addFault("/api/v1/auth/verify", dropped);
    const auto model = checkedModel();
    ASSERT_TRUE(model->state().user());
    EXPECT_EQ(model->state().user()->id, 777);
    EXPECT_EQ(model->state().user()->email, QStringLiteral("erin@example.org"));
    EXPECT_FALSE(model->state().user()->registerType.has_value());
    EXPECT_TRUE(test::waitUntil(automationRuns));
}

TEST_F(UserViewModelTest, ASeedFailureLeavesTheUserSignedInWithoutAutomation) {
    SqliteConnection &db = DatabaseService::instance().store().connection();
    const std::string table = storage::RecordCodec<Rule>::table;
    // A TEMP trigger belongs to the connection that creates it, hence the store's own connection.
    // It aborts inserts into the rule table, so seeding the presets fails while reads still work.
    db.exec("CREATE TEMP TRIGGER refuse_seeds BEFORE INSERT ON \"" + table +
            "\" BEGIN SELECT RAISE(ABORT, 'seeding refused'); END");
    auto model = checkedModel();
    const bool signedIn = test::awaitTask(model->loginWithWechatCode(signInCode(QStringLiteral("frank"))));
    db.exec("DROP TRIGGER refuse_seeds");
    EXPECT_TRUE(signedIn);
    EXPECT_TRUE(model->isLoggedIn());
    EXPECT_FALSE(automationRuns());
    EXPECT_TRUE(MonitorService::instance().watchedFolders().isEmpty());
    EXPECT_TRUE(logText().contains("监控服务初始化失败"));
}

TEST_F(UserViewModelTest, SignOutStopsTheAutomationAndTheSchedulesEvenOffline) {
    auto model = signedInModel(QStringLiteral("grace"));
    const QString uid = *model->uid();
    Rule scheduled = test::makeRule(QUuid::createUuid().toString(QUuid::WithoutBraces), uid);
    scheduled.triggerMode = QStringLiteral("interval");
    scheduled.scheduleConfig = QStringLiteral(R"({"type":"interval","intervalMinutes":30})");
    // A last run of now with an interval of 30 minutes puts the next run half an hour away, so the
    // timer is still pending when the test looks for it.
    scheduled.lastScheduledAt = DateTime::now();
    RuleRepository(DatabaseService::instance().store()).saveRule(scheduled);
    test::awaitTask(SchedulerService::instance().refresh());
    ASSERT_GT(SchedulerService::instance().pendingTimerCount(), 0);
    test::awaitTask(model->loadDevices());
    ASSERT_FALSE(model->devices().isEmpty());

    localcloud::PathFault dropped;
    dropped.drop = true;
    dropped.times = -1;
    server->addFault("/api/v1/auth/logout", dropped);
    // The server never gets to confirm the sign-out; the local part must finish all the same, and
    // the failed call leaves a log line.
    test::awaitTask(model->logout());

    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_FALSE(RuleEngine::instance().isActive());
    EXPECT_FALSE(RetryQueueManager::instance().isScannerRunning());
    EXPECT_TRUE(MonitorService::instance().watchedFolders().isEmpty());
    EXPECT_EQ(SchedulerService::instance().pendingTimerCount(), 0);
    EXPECT_EQ(UserContext::instance().uid(), UserContext::kGuest);
    EXPECT_FALSE(stored(SecureTokenStorage::kAccessTokenKey));
    EXPECT_FALSE(model->devices().isEmpty()); // the previous account's list stays
    EXPECT_TRUE(logText().contains("调用退出接口失败: "));
}

TEST_F(UserViewModelTest, AccountRemovalDeletesExactlyThatUsersRecords) {
    auto model = signedInModel(QStringLiteral("heidi"));
    const QString uid = *model->uid();
    LogRepository logs(DatabaseService::instance().store());
    for (const QString &owner : {uid, QStringLiteral("someone-else")}) {
        OperationLog log;
        log.uid = owner;
        log.sourcePath = "/tmp/" + owner;
        logs.addLog(log);
    }
    ASSERT_TRUE(test::awaitTask(model->deleteAccount()));
    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_EQ(logs.getTotalLogCount(uid), 0);
    EXPECT_TRUE(RuleRepository(DatabaseService::instance().store()).getAllRules(uid).isEmpty());
    EXPECT_EQ(logs.getTotalLogCount(QStringLiteral("someone-else")), 1);

    // Without a user there is nothing to remove, and no message for the page.
    EXPECT_FALSE(test::awaitTask(model->deleteAccount()));
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(UserViewModelTest, AFailedSignInLeavesTheTableMessage) {
    auto model = checkedModel();
    EXPECT_FALSE(test::awaitTask(model->loginWithWechatCode(QStringLiteral("no-such-code"))));
    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("登录已过期，请重新登录")); // "invalid_grant"
    model->clearError();
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(UserViewModelTest, ThePageModelsFollowTheUserFromGuestToTheSignedInId) {
    RootObjects roots;
    RuleViewModel *rules = roots.ruleViewModel();
    LogViewModel *logs = roots.logViewModel();
    DashboardViewModel *dashboard = roots.dashboardViewModel();
    // The roots' own model has to finish its check before the token for 42 is saved below;
    // otherwise it could find that token and be no guest.
    ASSERT_TRUE(test::waitUntil([&] { return !roots.userViewModel()->isLoading(); }));
    EXPECT_EQ(rules->currentUid(), UserContext::kGuest);
    EXPECT_EQ(UserContext::instance().uid(), UserContext::kGuest);
    EXPECT_EQ(logs->uid(), UserContext::kGuest);
    // The process-wide objects are handed out as they are.
    EXPECT_EQ(roots.property("themeManager").value<QObject *>(), &ThemeManager::instance());
    EXPECT_EQ(roots.property("watchdogSyncService").value<QObject *>(), &WatchdogSyncService::instance());

    // A user signed in offline as 42 (kept token, cached user, server unreachable).
    test::awaitTask(ApiClient::instance().saveTokens("t42", "t42", QDateTime::currentDateTime().addDays(1)));
    cacheUser(QStringLiteral("42"), QStringLiteral("u42@example.org"));
    localcloud::PathFault dropped;
    dropped.drop = true;
    dropped.times = -1;
    server->addFault("/api/v1/auth/verify", dropped);
    const auto signedIn = checkedModel();
    // Binding takes over the model's current uid at once, so the uid checks below need no signal
    // and no wait.
    rules->bindUserViewModel(signedIn.get());
    logs->bindUserViewModel(signedIn.get());
    dashboard->bindUserViewModel(signedIn.get());
    EXPECT_EQ(rules->currentUid(), QStringLiteral("42"));
    EXPECT_EQ(UserContext::instance().uid(), QStringLiteral("42"));
    EXPECT_EQ(logs->uid(), QStringLiteral("42"));
    EXPECT_EQ(dashboard->uid(), QStringLiteral("42"));
    EXPECT_TRUE(test::waitUntil(automationRuns));

    // Only the bound model is followed: the first one's changes no longer count.
    Q_EMIT roots.userViewModel()->changed();
    // The first model is still a guest, so if its signal counted, the guest id would be back here.
    EXPECT_EQ(rules->currentUid(), QStringLiteral("42"));
}

// The order of the rules matters because a text can fit several. "timeout after 5000 ms" holds the
// digits 500 and so gives the server error, while "Receive timeout", without digits, reaches the
// timeout message.
TEST(UserViewModelParseError, FirstMatchingRowGivesTheMessage) {
    const QList<std::pair<QString, QString>> cases{
        {"invalid_grant", "登录已过期，请重新登录"},
        {"授权码已过期", "登录已过期，请重新登录"},
        {"401 Unauthorized", "认证失败，请重试"},
        {"409 Conflict", "该登录方式已被其他账号绑定"},
        {"400", "请求参数错误"},
        {"cannot unbind the last login method", "无法解绑最后一个登录方式"},
        {"503", "微信服务暂不可用，请稍后重试"},
        {"Service Unavailable", "微信服务暂不可用，请稍后重试"},
        {"timeout after 5000 ms", "服务器异常，请稍后重试"},
        {"SocketException: x", "网络连接失败，请检查网络"},
        {"Connection refused", "网络连接失败，请检查网络"},
        {"TimeoutException", "请求超时，请重试"},
        {"Receive timeout", "请求超时，请重试"},
        {"something else", "操作失败，请稍后重试"},
    };
    for (const auto &[text, message] : cases) {
        EXPECT_EQ(UserViewModel::_parseError(text), message) << text.toStdString();
    }
}

} // namespace
