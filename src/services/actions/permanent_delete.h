#pragma once

#include <QString>

namespace quillmarsh {

// Deletes a file, or a folder with everything in it, for good. Links are removed, never
// followed (a link to a folder loses the link, not the folder's content). Nothing at the path is
// not an error. Blocking; throws ActionError naming what could not be removed.
void deleteForGood(const QString &path);

} // namespace quillmarsh
