/*
 * Keeps a copy of the user, the devices and the current device id, and formats them for the page
 * on each read. The copy is refilled by follow(), which runs when a view model is set and whenever
 * that model reports a change. showRecords() fills the same fields without a view model. Both end
 * in the one changed signal that all properties share, so bindings read everything again.
 */
#include "presentation/account/account_page_model.h"

#include "core/detached_task.h"
#include "presentation/view_models/user_view_model.h"

#include <QVariantMap>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("AccountPage");

std::optional<DateTime> timeOf(const QVariant &text) {
    DateTime time;
    if (!DateTime::parseIso8601(text.toString(), time)) {
        return std::nullopt;
    }
    return time;
}

} // namespace

AccountPageModel::AccountPageModel(QObject *parent) : QObject(parent) {}

QObject *AccountPageModel::user() const {
    return model_.data();
}

void AccountPageModel::setUser(QObject *user) {
    // Dropping the old connection first also keeps a repeated call with the same object from
    // connecting twice.
    if (model_) {
        disconnect(model_, nullptr, this, nullptr);
    }
    // Null or an object of another type leaves model_ null, and follow() then clears the page.
    model_ = qobject_cast<UserViewModel *>(user);
    if (model_) {
        connect(model_, &UserViewModel::changed, this, &AccountPageModel::follow);
    }
    follow();
}

void AccountPageModel::follow() {
    user_ = model_ ? model_->state().user() : std::nullopt;
    devices_ = model_ ? model_->devices() : QList<DeviceInfo>();
    currentDeviceId_ = model_ ? model_->currentDeviceId() : std::nullopt;
    Q_EMIT changed();
}

QString AccountPageModel::uid() const {
    return user_ ? QString::number(user_->id) : QString();
}

QString AccountPageModel::registerType() const {
    return user_ ? user_->registerType.value_or(QString()) : QString();
}

QString AccountPageModel::registeredAt() const {
    return user_ ? formatDateTime(user_->createdAt) : QString();
}

QVariantList AccountPageModel::deviceRows() const {
    QVariantList rows;
    for (const DeviceInfo &device : devices_) {
        // Two absent optionals compare equal, so without the has_value() test each device lacking
        // an id would be marked current when the current id is unknown.
        const bool current = device.deviceId.has_value() && device.deviceId == currentDeviceId_;
        rows.append(QVariantMap{{QStringLiteral("id"), device.id},
                                {QStringLiteral("name"), cleanDeviceName(device.name)},
                                {QStringLiteral("current"), current},
                                {QStringLiteral("lastLogin"), formatDateTime(device.lastLoginAt)}});
    }
    return rows;
}

void AccountPageModel::askForDevicesOnce() {
    if (!model_ || !devices_.isEmpty() || askedForDevices_) {
        return;
    }
    // Set before the load starts, so a change signal that leads back here cannot start a second
    // one. A load that brings no devices is not repeated until startVisit().
    askedForDevices_ = true;
    startDetached(kModule, model_->loadDevices());
}

// Replaces what the page shows until the next follow(), which overwrites it from the view model. A
// missing uid becomes 0, and an unreadable creation time becomes no time.
void AccountPageModel::showRecords(const QVariantMap &records) {
    UserInfo user;
    user.id = records.value(QStringLiteral("uid")).toLongLong();
    if (records.contains(QStringLiteral("registerType"))) {
        user.registerType = records.value(QStringLiteral("registerType")).toString();
    }
    user.createdAt = timeOf(records.value(QStringLiteral("createdAt")));
    user_ = user;
    devices_.clear();
    for (const QVariant &entry : records.value(QStringLiteral("devices")).toList()) {
        const QVariantMap fields = entry.toMap();
        DeviceInfo device;
        device.id = fields.value(QStringLiteral("id")).toString();
        device.name = fields.value(QStringLiteral("name")).toString();
        device.deviceId = fields.value(QStringLiteral("deviceId")).toString();
        device.lastLoginAt = timeOf(fields.value(QStringLiteral("lastLoginAt"))).value_or(DateTime());
        devices_.append(device);
    }
    currentDeviceId_ = records.value(QStringLiteral("currentDeviceId")).toString();
    Q_EMIT changed();
}

QString AccountPageModel::formatDateTime(const std::optional<DateTime> &time) {
    if (!time) {
        return QString();
    }
    const QDateTime shown = time->toQDateTime();
    // The year is written apart from the pattern so that it is not padded: 5 March 2024, 9:07
    // gives "2024-03-05 09:07", while year 987 stays "987" where "yyyy" would give "0987".
    return QString::number(shown.date().year()) + shown.toString(QStringLiteral("-MM-dd HH:mm"));
}

QString AccountPageModel::cleanDeviceName(const QString &name) {
    // "Laptop (work)" becomes "Laptop". With no bracket (-1) or a leading one (0), as in "(work)",
    // the whole name is kept, so the row does not lose its text.
    const qsizetype bracket = name.indexOf(QLatin1Char('('));
    return (bracket > 0 ? name.left(bracket) : name).trimmed();
}

} // namespace quillmarsh
