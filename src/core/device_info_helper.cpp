/*
 * Works out two texts that identify the computer and holds each in a process-wide optional, which
 * later calls copy from. The id also goes through the secure store, so a stored one outlives a
 * change of user or host name, while the name is built afresh in each process. When a step throws
 * a std::exception, the failure is logged and the caller gets a fallback text.
 */
#include "core/device_info_helper.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "platform/host_name.h"
#include "platform/os_version.h"
#include "platform/platform_word.h"
#include "platform/secure_store.h"
#include "platform/user_name.h"

#include <QDateTime>

#include <optional>

namespace quillmarsh {

namespace {

std::optional<QString> heldDeviceId;
std::optional<QString> heldDeviceName;

void logFailure(const QString &what, const std::exception &failure) {
    const QString text = errorText(failure);
    AppLogger::debug(QStringLiteral("DeviceInfoHelper"), what + ": " + text);
    if (AppLogger *logger = AppLogger::instance()) {
        logger->error(QStringLiteral("DeviceInfo"), what, text);
    }
}

} // namespace

QCoro::Task<QString> DeviceInfoHelper::getDeviceId() {
    if (heldDeviceId) {
        co_return QString(*heldDeviceId);
    }
    const QString key = QStringLiteral("device_id");
    try {
        std::optional<QString> id = co_await platform::SecureStore::read(key);
        // An existing entry wins; the id is composed only when the read gives no value.
        if (!id) {
            id = platform::userName() + "@" + platform::hostName() + "_" + platform::kPlatformWord;
            co_await platform::SecureStore::write(key, *id);
        }
        // Reached only after the read and any write succeeded, so an id that could not be stored
        // is not held.
        heldDeviceId = id;
        co_return *id;
    } catch (const std::exception &failure) {
        logFailure(QStringLiteral("获取设备ID失败"), failure);
    }
    // Two failing calls in different milliseconds get different ids.
    co_return QStringLiteral("device_") + QString::number(QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<QString> DeviceInfoHelper::getDeviceName() {
    if (heldDeviceName) {
        co_return QString(*heldDeviceName);
    }
    try {
        heldDeviceName =
            platform::hostName() + " (" + platform::kPlatformWord + " " + platform::osVersionText() + ")";
        co_return QString(*heldDeviceName);
    } catch (const std::exception &failure) {
        logFailure(QStringLiteral("获取设备名称失败"), failure);
    }
    co_return QStringLiteral("Windows PC");
}

} // namespace quillmarsh
