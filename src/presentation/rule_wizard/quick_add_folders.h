#pragma once

#include <QString>
#include <QVariantList>

namespace quillmarsh {

// The scope step's quick-add list: the six shell folders (downloads, desktop, documents,
// pictures, videos, music; each the desktop's folder from xdg-user-dirs, else $HOME/<name>),
// then, after a separator, the chat applications' folders found, then, after a separator, the
// current user's recent folders that exist and are not listed already. Entries are maps
// {"path", "label" (a text key or a folder name), "icon"}; a separator has no "path".
QVariantList buildQuickAddFolders();

// Whether a folder exists at the path; a path whose status cannot be read counts as none.
bool isExistingFolder(const QString &path);

} // namespace quillmarsh
