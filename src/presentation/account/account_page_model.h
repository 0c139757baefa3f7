#pragma once

#include "data/services/api/auth_records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

class UserViewModel;

// What the account page shows of the user view model: the user card's lines and the device
// rows. The page asks for an empty device list once per visit.
class AccountPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString uid READ uid NOTIFY changed)
    // "" when the user has none, else "wechat" or the other type.
    Q_PROPERTY(QString registerType READ registerType NOTIFY changed)
    Q_PROPERTY(QString registeredAt READ registeredAt NOTIFY changed)
    // {id, name, current, lastLogin} in the view model's order.
    Q_PROPERTY(QVariantList devices READ deviceRows NOTIFY changed)
public:
    explicit AccountPageModel(QObject *parent = nullptr);

    QObject *user() const;
    void setUser(QObject *user);
    bool hasUser() const { return user_.has_value(); }
    QString uid() const;
    QString registerType() const;
    QString registeredAt() const;
    QVariantList deviceRows() const;

    // A new visit of the page: an empty list may be asked for once again.
    Q_INVOKABLE void startVisit() { askedForDevices_ = false; }
    // Asks the view model for the devices when the list is empty and this visit has not asked yet.
    Q_INVOKABLE void askForDevicesOnce();
    // Shows a user and devices given as {uid, registerType, createdAt, currentDeviceId,
    // devices: [{id, name, deviceId, lastLoginAt}]} with ISO 8601 times (the page galleries).
    Q_INVOKABLE void showRecords(const QVariantMap &records);

    // "2024-3-05 09:07"-style text: year, then month, day, hour and minute in two digits, from
    // the time as received; empty without a time.
    static QString formatDateTime(const std::optional<DateTime> &time);
    // The name before the first "(" that is not its first character, trimmed.
    static QString cleanDeviceName(const QString &name);

Q_SIGNALS:
    void changed();

private:
    void follow();

    QPointer<UserViewModel> model_;
    std::optional<UserInfo> user_;
    QList<DeviceInfo> devices_;
    std::optional<QString> currentDeviceId_;
    bool askedForDevices_ = false;
};

} // namespace quillmarsh
