#pragma once

#include <QString>

namespace quillmarsh::platform {

// Name of the application's folder inside the per-user data folder.
inline constexpr const char *kAppDataFolderName = "brisk_ledger";

// The per-user folder that application data goes under: LOCALAPPDATA when set and not
// empty, else XDG_DATA_HOME when it is an absolute path, else ~/.local/share; empty when
// none of these can be had. The folder is not created.
QString dataFolderBase();

// dataFolderBase() + "/brisk_ledger", or empty when there is no base.
QString appDataFolder();

} // namespace quillmarsh::platform
