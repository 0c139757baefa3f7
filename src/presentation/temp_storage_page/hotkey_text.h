#pragma once

#include "presentation/temp_storage/temp_storage_hotkey.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmarsh {

// The hotkey as the page shows it: the modifiers in their stored order ("Ctrl", "Alt", "Shift",
// "Win", any other by its name), then the physical key's label, joined by " + ".
QString hotkeyText(const TempStorageHotKey &hotKey);

// The label of a keyboard usage code ("K", "5", "F7", "Space", ...).
QString usageLabel(quint32 usageCode);

// The hotkey a key press makes, or nothing for a press without a modifier or of a modifier
// alone. The physical key comes from the X key code (evdev code + 8) the platform reports, or
// from the Qt key where it reports none; modifiers are stored in the order alt, capsLock,
// control, fn, meta, shift.
std::optional<TempStorageHotKey> recordedHotkey(int qtKey, quint32 nativeScanCode, int qtModifiers);

} // namespace quillmarsh
