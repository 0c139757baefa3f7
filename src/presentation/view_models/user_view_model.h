#pragma once

#include "data/services/api/auth_api.h"
#include "data/services/api/auth_records.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <qcoro/qcoroqmltask.h>

#include <exception>
#include <optional>

namespace quillmarsh {

// The signed-in user, as an immutable holder.
class UserState {
public:
    UserState() = default;
    explicit UserState(std::optional<UserInfo> user) : user_(std::move(user)) {}
    const std::optional<UserInfo> &user() const { return user_; }
    UserState copyWith(std::optional<UserInfo> user = std::nullopt) const {
        return UserState(user ? std::move(user) : user_);
    }

private:
    std::optional<UserInfo> user_;
};

// Named parameters of UserViewModel::logout.
struct LogoutOptions {
    bool clearData = false;
    std::optional<QString> forceUid = std::nullopt;
};

// The account state of the interface and the sign-in life cycle of the program: checks the
// kept sign-in when built, starts the user's automation after a sign-in and stops it at sign-out.
// "changed" tells every change; isLoggedInChanged only a change of that value.
class UserViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY isLoggedInChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(QString userId READ userIdText NOTIFY changed)
    Q_PROPERTY(QString email READ emailText NOTIFY changed)
    Q_PROPERTY(QVariantList devices READ deviceList NOTIFY changed)
    Q_PROPERTY(QString currentDeviceId READ currentDeviceIdText NOTIFY changed)
public:
    // StateError ("ApiClient 未初始化，请先调用 initialize()") before the API client is set up.
    explicit UserViewModel(QObject *parent = nullptr);

    const UserState &state() const { return state_; }
    bool isLoading() const { return isLoading_; }
    bool isLoggedIn() const { return isLoggedIn_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    const QList<DeviceInfo> &devices() const { return devices_; }
    const std::optional<QString> &currentDeviceId() const { return currentDeviceId_; }
    // The decimal text of the signed-in user's id, or none.
    std::optional<QString> uid() const;
    // The uid, or "guest" when nobody is signed in: the owner of what the pages show.
    QString userIdText() const;

    QCoro::Task<void> refreshUserInfo();
    QCoro::Task<bool> loginWithWechatCode(QString code);
    QCoro::Task<void> logout(LogoutOptions options = {});
    QCoro::Task<bool> deleteAccount();
    QCoro::Task<void> loadDevices();
    QCoro::Task<bool> removeDevice(QString recordId);
    Q_INVOKABLE void clearError();

    // The same operations for the pages; each answers what the operation answers.
    Q_INVOKABLE QCoro::QmlTask loginWithWechatCodeQml(const QString &code);
    Q_INVOKABLE QCoro::QmlTask logoutQml();
    Q_INVOKABLE QCoro::QmlTask deleteAccountQml();
    Q_INVOKABLE QCoro::QmlTask loadDevicesQml();
    Q_INVOKABLE QCoro::QmlTask removeDeviceQml(const QString &recordId);
    Q_INVOKABLE QCoro::QmlTask refreshUserInfoQml();

    // The user-facing message of an error.
    static QString _parseError(const QString &errorText);
    static QString _parseError(const std::exception_ptr &error);

    // The secure store keys of the cached user.
    static constexpr const char *kCachedUserIdKey = "cached_user_id";
    static constexpr const char *kCachedEmailKey = "cached_email";

Q_SIGNALS:
    void changed();
    void isLoggedInChanged();

private:
    QCoro::Task<void> _checkExistingToken();
    QCoro::Task<void> _verifyStoredSignIn(bool raiseEveryFailure);
    QCoro::Task<void> _handleAuthResult(AuthResult result);
    // Every coroutine of the model checks after each await that the model is still there.
    // These touch nothing of the model, so they may finish after it is gone.
    static QCoro::Task<void> _initServicesAfterLogin(QString uid);
    static QCoro::Task<void> _runUserServices(QString uid);
    static QCoro::Task<void> _cacheUserInfo(UserInfo user);
    static QCoro::Task<std::optional<UserInfo>> _loadCachedUserInfo();
    static QCoro::Task<void> _clearCachedUserInfo();
    static void stopUserServices();

    void setLoggedIn(bool loggedIn);
    void setLoading(bool loading);
    void notify();
    QString errorMessageText() const { return errorMessage_.value_or(QString()); }
    QString emailText() const;
    QVariantList deviceList() const;
    QString currentDeviceIdText() const { return currentDeviceId_.value_or(QString()); }

    AuthApi authApi_;
    UserState state_;
    bool isLoading_ = false;
    bool isLoggedIn_ = false;
    std::optional<QString> errorMessage_;
    QList<DeviceInfo> devices_;
    std::optional<QString> currentDeviceId_;
};

// The user id a page works for: the signed-in user's decimal id, or "guest" (also without a model).
QString userIdOf(const UserViewModel *model);

} // namespace quillmarsh
