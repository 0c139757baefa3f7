// The region of the user's geographic setting: "Name" under HKCU "Control Panel\International\Geo".
#include "platform/os_region.h"

#include <windows.h>

namespace quillmarsh::platform {

std::optional<QString> osRegionName() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International\\Geo", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t value[64] = {};
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(key, nullptr, L"Name", RRF_RT_REG_SZ, nullptr, value, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return QString::fromWCharArray(value);
}

} // namespace quillmarsh::platform
