/*
 * Keeps the signed-in user and drives sign-in, sign-out, account removal and the device list. A
 * start with an accepted token and a sign-in by code both put a user into state_ and run
 * _initServicesAfterLogin, which seeds records and starts the automation; logout stops these
 * services before it clears tokens and cache. The coroutines hold a QPointer to the model and test
 * it after awaits, because the model may be destroyed while they are suspended. Where awaiting
 * follows a failure, the exception is carried out of the catch block first, since C++ allows no
 * co_await inside one.
 */
#include "presentation/view_models/user_view_model.h"

#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/device_info_helper.h"
#include "core/error_text.h"
#include "core/user_context.h"
#include "data/presets/preset_seeder.h"
#include "data/services/api/api_client.h"
#include "data/services/api/api_error.h"
#include "data/services/database_service.h"
#include "platform/secure_store.h"
#include "services/automation/monitor_service.h"
#include "services/automation/retry_queue_manager.h"
#include "services/automation/scheduler_service.h"
#include "services/engine/rule_engine.h"
#include "services/recent_paths_service.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantMap>

#include <array>
#include <utility>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("UserVM");
const QString kWechatModule = QStringLiteral("WechatAuth");
constexpr qint64 kDefaultSignInSeconds = 1296000; // 15 days

void logInfo(const QString &module, const QString &message) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->info(module, message);
    }
}

void logWarn(const QString &message) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->warn(kModule, message);
    }
}

// The report flag goes to the logger as its last argument; only the sign-in by code sets it.
void logError(const QString &module, const QString &message, const std::exception_ptr &error,
              bool report = false) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->error(module, message, errorText(error), std::nullopt, report);
    }
}

// Only an answer with the status 401 means that the kept sign-in is no longer accepted; a text
// that merely holds "401" (a request id, a server message) does not.
bool isAuthenticationFailure(const std::exception_ptr &error) {
    try {
        // Rethrowing is how the type behind an exception_ptr is reached, so the pointer must not
        // be null here.
        std::rethrow_exception(error);
    } catch (const ApiError &apiError) {
        return apiError.isUnauthorized();
    } catch (...) {
        return false;
    }
}

// The decimal text of the id, 42 becoming "42", serves as the uid throughout and is also what
// _cacheUserInfo stores and _loadCachedUserInfo parses back.
QString uidOf(const UserInfo &user) {
    return QString::number(user.id);
}

} // namespace

UserViewModel::UserViewModel(QObject *parent) : QObject(parent), authApi_(ApiClient::instance()) {
    startDetached(kModule, _checkExistingToken());
}

// Empty while state_ holds no user. Callers that need a text for that case use userIdText, which
// gives the guest id instead.
std::optional<QString> UserViewModel::uid() const {
    if (!state_.user()) {
        return std::nullopt;
    }
    return uidOf(*state_.user());
}

QString UserViewModel::userIdText() const {
    return uid().value_or(UserContext::kGuest);
}

// Accepts a null model, so a follower that is bound to nothing still gets an id.
QString userIdOf(const UserViewModel *model) {
    return model ? model->userIdText() : UserContext::kGuest;
}

// A missing user and a user without an email both give an empty text.
QString UserViewModel::emailText() const {
    return state_.user() ? state_.user()->email.value_or(QString()) : QString();
}

QVariantList UserViewModel::deviceList() const {
    QVariantList list;
    for (const DeviceInfo &device : devices_) {
        list.append(QVariantMap{{QStringLiteral("id"), device.id},
                                {QStringLiteral("name"), device.name},
                                {QStringLiteral("deviceId"), device.deviceId.value_or(QString())},
                                {QStringLiteral("lastLoginAt"), device.lastLoginAt.toQDateTime()}});
    }
    return list;
}

void UserViewModel::notify() {
    Q_EMIT changed();
}

void UserViewModel::setLoading(bool loading) {
    isLoading_ = loading;
}

// Emits its own signal only when the value flips, and does not emit changed; callers run notify
// once their other fields are set as well.
void UserViewModel::setLoggedIn(bool loggedIn) {
    if (isLoggedIn_ != loggedIn) {
        isLoggedIn_ = loggedIn;
        Q_EMIT isLoggedInChanged();
    }
}

void UserViewModel::clearError() {
    errorMessage_.reset();
    notify();
}

// Settles the state at start. An accepted token signs the user in, a 401 clears the kept sign-in,
// and other failures fall back to the cached user so that the program can be used offline. The
// branches that end signed in return early; the rest run on to the common end below.
QCoro::Task<void> UserViewModel::_checkExistingToken() {
    const QPointer<UserViewModel> self(this);
    setLoading(true);
    notify();
    try {
        // The id has to be known before the verification, which sends currentDeviceId_ along with
        // the request.
        if (!currentDeviceId_) {
            QCoro::Task<QString> gettingId = DeviceInfoHelper::getDeviceId();
            const QString deviceId = co_await gettingId;
            if (!self) {
                co_return;
            }
            currentDeviceId_ = deviceId;
        }
        QCoro::Task<bool> checkingToken = ApiClient::instance().hasValidToken();
        const bool hasToken = co_await checkingToken;
        if (!self) {
            co_return;
        }
        if (hasToken) {
            // Kept outside the catch block because the handling below awaits the clearing of the
            // tokens or the reading of the cache.
            std::exception_ptr failure;
            try {
                // With true, a network failure is raised as well. With false it would only be
                // logged, and the code below would take it for an answer and never try the cache.
                QCoro::Task<void> verifying = _verifyStoredSignIn(true);
                co_await verifying;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self) {
                co_return;
            }
            if (!failure) {
                // An answer that is not valid, or that brings no user, raises nothing and leaves
                // state_ as it was. uid() then decides whether services start, and the same test
                // sets the login flag.
                if (const std::optional<QString> signedIn = uid()) {
                    AppLogger::setUid(*signedIn);
                    QCoro::Task<void> starting = _initServicesAfterLogin(*signedIn);
                    co_await starting;
                    if (!self) {
                        co_return;
                    }
                }
                setLoggedIn(state_.user().has_value());
                setLoading(false);
                notify();
                co_return;
            }
            // The kind of failure decides what happens to the stored data: after a 401 the tokens
            // and the cached user are removed, while after a timeout both stay and the cache is
            // read.
            if (isAuthenticationFailure(failure)) {
                logWarn(QStringLiteral("Token 已失效，清除本地 Token"));
                QCoro::Task<void> clearing = ApiClient::instance().clearTokens();
                co_await clearing;
                QCoro::Task<void> clearingCache = _clearCachedUserInfo();
                co_await clearingCache;
                if (!self) {
                    co_return;
                }
            } else {
                logWarn(QStringLiteral("获取用户信息失败（非认证错误），尝试本地缓存: ") +
                        errorText(failure));
                QCoro::Task<std::optional<UserInfo>> loadingCache = _loadCachedUserInfo();
                const std::optional<UserInfo> cached = co_await loadingCache;
                if (!self) {
                    co_return;
                }
                if (cached) {
                    state_ = UserState(cached);
                    logInfo(kModule, QStringLiteral("离线模式：使用本地缓存 userInfo"));
                    AppLogger::setUid(uidOf(*cached));
                    // The services are started without waiting, so the offline sign-in shows at
                    // once; the online path above awaits them before it sets the flag.
                    startDetached(kModule, _initServicesAfterLogin(uidOf(*cached)));
                    setLoggedIn(true);
                    setLoading(false);
                    notify();
                    co_return;
                }
            }
        }
    } catch (...) {
        logError(kModule, QStringLiteral("检查 Token 失败"), std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // Reached without a token, after a 401, without a usable cache, or after another exception.
    // The error text is cleared, so a failed check at start appears only in the log.
    errorMessage_.reset();
    setLoading(false);
    setLoggedIn(state_.user().has_value());
    notify();
}

// A failure other than a 401 is logged and ends here quietly, leaving the shown user as it was; a
// 401 is raised to the caller.
QCoro::Task<void> UserViewModel::refreshUserInfo() {
    QCoro::Task<void> verifying = _verifyStoredSignIn(false);
    co_await verifying;
}

// Started without waiting by the shell's account item: the model may be gone when the answer
// comes, and then nothing of it is touched.
QCoro::Task<void> UserViewModel::_verifyStoredSignIn(bool raiseEveryFailure) {
    const QPointer<UserViewModel> self(this);
    try {
        const std::optional<QString> deviceId = currentDeviceId_;
        QCoro::Task<VerifyResult> verifying = authApi_.verifyToken(deviceId);
        const VerifyResult result = co_await verifying;
        if (!self) {
            co_return;
        }
        // Only a valid answer that carries a user replaces state_. Anything else changes nothing
        // and emits nothing, so a refresh by itself does not sign anybody out.
        if (result.valid && result.user) {
            state_ = UserState(result.user);
            QCoro::Task<void> caching = _cacheUserInfo(*result.user);
            co_await caching;
            if (!self) {
                co_return;
            }
            notify();
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kModule, QStringLiteral("刷新用户信息失败"), failure);
        // The failure is logged in both cases. The bare throw passes on the same exception, so the
        // caller can still recognise an ApiError.
        if (raiseEveryFailure || isAuthenticationFailure(failure)) {
            throw;
        }
    }
}

// Answers true once the tokens are saved and the user is set, even if a service failed to start,
// because _initServicesAfterLogin keeps such failures to itself. On failure errorMessage_ holds a
// text for the user and the result is false.
QCoro::Task<bool> UserViewModel::loginWithWechatCode(QString code) {
    const QPointer<UserViewModel> self(this);
    setLoading(true);
    errorMessage_.reset();
    notify();
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> gettingId = DeviceInfoHelper::getDeviceId();
        const QString deviceId = co_await gettingId;
        QCoro::Task<QString> gettingName = DeviceInfoHelper::getDeviceName();
        const QString deviceName = co_await gettingName;
        if (!self) {
            co_return false;
        }
        const QString version = AppInfo::versionString();
        QCoro::Task<AuthResult> signingIn = authApi_.loginWithWechat(code, deviceId, deviceName, version);
        const AuthResult result = co_await signingIn;
        if (!self) {
            co_return false;
        }
        QCoro::Task<void> handling = _handleAuthResult(result);
        co_await handling;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        logError(kWechatModule, QStringLiteral("授权码登录失败"), failure, true);
        errorMessage_ = _parseError(failure);
        setLoading(false);
        notify();
        co_return false;
    }
    setLoading(false);
    logInfo(kWechatModule, QStringLiteral("登录成功 userId=") + userIdText());
    // This signal comes after _handleAuthResult, so listeners that ask for the user id already get
    // the new one.
    notify();
    co_return true;
}

QCoro::Task<void> UserViewModel::_handleAuthResult(AuthResult result) {
    // Without an expiry in the answer the sign-in counts for 1296000 seconds from now: signed in
    // on the 1st at noon, it runs until the 16th at noon, 15 times 86400 seconds later.
    const QDateTime expiresAt = result.expiresAt
                                    ? result.expiresAt->toQDateTime()
                                    : QDateTime::currentDateTime().addSecs(kDefaultSignInSeconds);
    const QPointer<UserViewModel> self(this);
    // The tokens are stored before state_ changes, so if saving raises, no new user is set and the
    // exception reaches loginWithWechatCode.
    QCoro::Task<void> saving =
        ApiClient::instance().saveTokens(result.accessToken, result.accessToken, expiresAt);
    co_await saving;
    if (!self) {
        co_return;
    }
    state_ = UserState(result.user);
    QCoro::Task<void> caching = _cacheUserInfo(result.user);
    co_await caching;
    if (!self) {
        co_return;
    }
    const QString signedIn = uidOf(result.user);
    AppLogger::setUid(signedIn);
    logInfo(kModule, QStringLiteral("========== 开始初始化服务 =========="));
    QCoro::Task<void> starting = _initServicesAfterLogin(signedIn);
    co_await starting;
    if (!self) {
        co_return;
    }
    // Set last, so that listeners of isLoggedInChanged run after the services were started or
    // their failure was logged.
    setLoggedIn(true);
    logInfo(kModule, QStringLiteral("认证完成 userId=") + signedIn);
}

// Logs a failure instead of raising it, so a broken service does not undo the sign-in. This also
// lets the offline start run it detached.
QCoro::Task<void> UserViewModel::_initServicesAfterLogin(QString uid) {
    try {
        QCoro::Task<void> running = _runUserServices(uid);
        co_await running;
    } catch (...) {
        logError(kModule, QStringLiteral("监控服务初始化失败"), std::current_exception());
    }
}

// The steps run strictly in turn, and a raise in one of them skips those after it. If seeding
// fails, for example, UserContext is not set and neither the monitor nor the scheduler is started
// by this call.
QCoro::Task<void> UserViewModel::_runUserServices(QString uid) {
    logInfo(kModule, QStringLiteral("开始初始化服务，UID=") + uid);
    // A user whose data an earlier sign-out removed is stored again from now on.
    QCoro::Task<> readmitting = DatabaseService::instance().readmitUser(uid);
    co_await readmitting;
    PresetSeeder seeder(DatabaseService::instance().store());
    logInfo(kModule, QStringLiteral("正在种子化看门狗规则..."));
    QCoro::Task<void> seedingWatchdog = seeder.seedWatchdogRulesForUser();
    co_await seedingWatchdog;
    logInfo(kModule, QStringLiteral("正在种子化预制规则..."));
    QCoro::Task<void> seedingRules = seeder.seedPresetRulesForUser(uid);
    co_await seedingRules;
    logInfo(kModule, QStringLiteral("正在种子化系统预设条件模板..."));
    QCoro::Task<void> seedingConditions = seeder.seedConditionTemplatesForUser(uid);
    co_await seedingConditions;
    logInfo(kModule, QStringLiteral("正在种子化系统预设动作模板..."));
    QCoro::Task<void> seedingActions = seeder.seedActionTemplatesForUser(uid);
    co_await seedingActions;
    // The context is switched after the seeding and before the monitor, the engine and the
    // scheduler start, so these begin with the new user as the current one.
    UserContext::instance().setCurrentUid(uid);
    RecentPathsService::instance().ensureLoaded();
    QCoro::Task<void> monitoring = MonitorService::instance().init();
    co_await monitoring;
    RetryQueueManager::instance().startScanner();
    RuleEngine::instance().activate();
    QCoro::Task<void> scheduling = SchedulerService::instance().init();
    co_await scheduling;
    logInfo(kModule, QStringLiteral("监控服务已初始化"));
}

// The counterpart of _runUserServices. It awaits nothing, so logout has been through all of these
// calls before it starts removing data.
void UserViewModel::stopUserServices() {
    MonitorService::instance().dispose();
    RuleEngine::instance().deactivate();
    RetryQueueManager::instance().stopScanner();
    // Rules stop running after sign-out: the scheduled ones too.
    SchedulerService::instance().cancelAll();
    UserContext::instance().reset();
}

QCoro::Task<void> UserViewModel::logout(LogoutOptions options) {
    const QPointer<UserViewModel> self(this);
    // The id is noted before the first await, because state_ may change meanwhile and is emptied
    // at the end. A given forceUid wins over the signed-in user.
    const std::optional<QString> signedOut = options.forceUid ? options.forceUid : uid();
    try {
        QCoro::Task<QString> gettingId = DeviceInfoHelper::getDeviceId();
        const QString deviceId = co_await gettingId;
        if (!self) {
            co_return;
        }
        QCoro::Task<void> signingOut = authApi_.logout(deviceId);
        co_await signingOut;
    } catch (...) {
        // A failing server call is only logged, so signing out works without a network as well.
        logWarn(QStringLiteral("调用退出接口失败: ") + errorText(std::current_exception()));
    }
    if (!self) {
        co_return;
    }
    // Stopping comes before the removal, so the monitor, the retry scanner and the timers do not
    // begin new work on data that is about to go.
    stopUserServices();
    if (options.clearData && signedOut) {
        logInfo(kModule, QStringLiteral("清除用户数据，UID=") + *signedOut);
        // The scans and batch runs under way stop at their next file and are awaited. Whatever
        // else is still under way (a real-time chain, a retry, a single execution, an undo, a copy
        // in flight) finishes its files, and the store keeps its records out: the user is marked
        // removed in the clear's own write.
        QCoro::Task<> stoppingRuns = RuleEngine::instance().runsUnderWay().stopAll();
        co_await stoppingRuns;
        QCoro::Task<> clearingData = DatabaseService::instance().removeUserData(*signedOut);
        co_await clearingData;
    }
    QCoro::Task<void> clearing = ApiClient::instance().clearTokens();
    co_await clearing;
    QCoro::Task<void> clearingCache = _clearCachedUserInfo();
    co_await clearingCache;
    if (!self) {
        co_return;
    }
    // The user leaves state_ only after the awaited clearing. The single notify at the end then
    // lets followers see the guest id together with the cleared login flag.
    state_ = UserState();
    setLoggedIn(false);
    AppLogger::clearUid();
    notify();
}

// The account goes on the server first and the local data after it. If the server call raises,
// logout is not reached and the user stays signed in with the data in place. Without a user
// nothing is sent and the result is false.
QCoro::Task<bool> UserViewModel::deleteAccount() {
    const QPointer<UserViewModel> self(this);
    setLoading(true);
    notify();
    const std::optional<QString> removed = uid();
    if (!removed) {
        if (AppLogger *logger = AppLogger::instance()) {
            logger->error(kModule, QStringLiteral("删除账号失败：未获取到 UID"));
        }
        setLoading(false);
        notify();
        co_return false;
    }
    std::exception_ptr failure;
    try {
        logInfo(kModule, QStringLiteral("开始删除账号，UID=") + *removed);
        QCoro::Task<void> deleting = authApi_.deleteAccount();
        co_await deleting;
        if (!self) {
            co_return false;
        }
        // The id noted at the start is handed over, so the clearing concerns the account just
        // deleted whatever state_ holds by then.
        QCoro::Task<void> signingOut = logout(LogoutOptions{true, removed});
        co_await signingOut;
        logInfo(kModule, QStringLiteral("账号删除成功"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        logError(kModule, QStringLiteral("删除账号失败"), failure);
        errorMessage_ = _parseError(failure);
    }
    setLoading(false);
    notify();
    co_return !failure;
}

// Both answers are fetched before a member is written, so the list and the current device id
// change together. A failure is logged and leaves the earlier pair in place.
QCoro::Task<void> UserViewModel::loadDevices() {
    const QPointer<UserViewModel> self(this);
    try {
        QCoro::Task<QList<DeviceInfo>> listing = authApi_.getDevices();
        QList<DeviceInfo> devices = co_await listing;
        QCoro::Task<QString> gettingId = DeviceInfoHelper::getDeviceId();
        const QString deviceId = co_await gettingId;
        if (!self) {
            co_return;
        }
        devices_ = std::move(devices);
        currentDeviceId_ = deviceId;
        notify();
    } catch (...) {
        logError(kModule, QStringLiteral("获取设备列表失败"), std::current_exception());
    }
}

// The result depends on the deletion alone: loadDevices logs its own failures, so a deleted device
// answers true even if the list could not be read again.
QCoro::Task<bool> UserViewModel::removeDevice(QString recordId) {
    const QPointer<UserViewModel> self(this);
    setLoading(true);
    notify();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> deleting = authApi_.deleteDevice(recordId);
        co_await deleting;
        if (!self) {
            co_return false;
        }
        QCoro::Task<void> loading = loadDevices();
        co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        logError(kModule, QStringLiteral("移除设备失败"), failure);
        errorMessage_ = _parseError(failure);
    }
    setLoading(false);
    notify();
    co_return !failure;
}

// Failures are logged and not raised, so a secure store that cannot be written does not stop a
// sign-in or a refresh; only the offline start has less to work with.
QCoro::Task<void> UserViewModel::_cacheUserInfo(UserInfo user) {
    try {
        const QString idKey = QString::fromLatin1(kCachedUserIdKey);
        QCoro::Task<void> writingId = platform::SecureStore::write(idKey, uidOf(user));
        co_await writingId;
        if (user.email) {
            const QString emailKey = QString::fromLatin1(kCachedEmailKey);
            QCoro::Task<void> writingEmail = platform::SecureStore::write(emailKey, *user.email);
            co_await writingEmail;
        }
    } catch (...) {
        logError(kModule, QStringLiteral("缓存 userInfo 写入失败"), std::current_exception());
    }
}

QCoro::Task<std::optional<UserInfo>> UserViewModel::_loadCachedUserInfo() {
    try {
        const QString idKey = QString::fromLatin1(kCachedUserIdKey);
        QCoro::Task<std::optional<QString>> readingId = platform::SecureStore::read(idKey);
        const std::optional<QString> idText = co_await readingId;
        bool whole = false;
        // toLongLong sets the flag only if the whole text is a number: "42" gives 42, while "4x"
        // or a missing entry leaves it false and no user is returned. The id is required; the
        // email may be absent.
        const qint64 id = idText ? idText->toLongLong(&whole) : 0;
        if (!whole) {
            co_return std::nullopt;
        }
        const QString emailKey = QString::fromLatin1(kCachedEmailKey);
        QCoro::Task<std::optional<QString>> readingEmail = platform::SecureStore::read(emailKey);
        UserInfo cached;
        cached.id = id;
        cached.email = co_await readingEmail;
        co_return cached;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> UserViewModel::_clearCachedUserInfo() {
    for (const char *key : {kCachedUserIdKey, kCachedEmailKey}) {
        // The try stands inside the loop so that a failure on the id key still lets the email key
        // be removed.
        try {
            const QString name = QString::fromLatin1(key);
            QCoro::Task<void> removing = platform::SecureStore::remove(name);
            co_await removing;
        } catch (...) {
            // A key that cannot be removed is left; the next sign-in overwrites it.
        }
    }
}

// The first entry found in the text wins, so the order of the table matters. A text with both
// "invalid_grant" and "400" asks for a new sign-in instead of naming a bad request.
QString UserViewModel::_parseError(const QString &text) {
    static const std::array<std::pair<const char *, const char *>, 12> table{{
        {"invalid_grant", "登录已过期，请重新登录"},
        {"授权码已过期", "登录已过期，请重新登录"},
        {"401", "认证失败，请重试"},
        {"409", "该登录方式已被其他账号绑定"},
        {"400", "请求参数错误"},
        {"last login method", "无法解绑最后一个登录方式"},
        {"503", "微信服务暂不可用，请稍后重试"},
        {"Service Unavailable", "微信服务暂不可用，请稍后重试"},
        {"500", "服务器异常，请稍后重试"},
        {"SocketException", "网络连接失败，请检查网络"},
        {"Connection refused", "网络连接失败，请检查网络"},
        {"TimeoutException", "请求超时，请重试"},
    }};
    for (const auto &[needle, message] : table) {
        if (text.contains(QString::fromUtf8(needle))) {
            return QString::fromUtf8(message);
        }
    }
    // The search is case-sensitive: "TimeoutException" is caught by the table, while a lower-case
    // "timeout" gets here. A text that matches nothing gets the general message.
    if (text.contains(QStringLiteral("timeout"))) {
        return QStringLiteral("请求超时，请重试");
    }
    return QStringLiteral("操作失败，请稍后重试");
}

QString UserViewModel::_parseError(const std::exception_ptr &error) {
    return _parseError(errorText(error));
}

// The coroutine takes the code by value, so it keeps its own copy after the reference passed in
// from QML has ended.
QCoro::QmlTask UserViewModel::loginWithWechatCodeQml(const QString &code) {
    return loginWithWechatCode(code);
}

// Signs out with the default options; of the calls here, only deleteAccount passes its own.
QCoro::QmlTask UserViewModel::logoutQml() {
    return logout();
}

QCoro::QmlTask UserViewModel::deleteAccountQml() {
    return deleteAccount();
}

QCoro::QmlTask UserViewModel::loadDevicesQml() {
    return loadDevices();
}

QCoro::QmlTask UserViewModel::removeDeviceQml(const QString &recordId) {
    return removeDevice(recordId);
}

QCoro::QmlTask UserViewModel::refreshUserInfoQml() {
    return refreshUserInfo();
}

} // namespace quillmarsh
