#pragma once

#include <QStringList>

namespace quillmarsh {

// Whether the browser engine may start. Run by the superuser inside its sandbox it ends the
// whole process at the first web view, in a way no caller can catch; so for the superuser it
// starts only when the sandbox was turned off: QTWEBENGINE_DISABLE_SANDBOX set, or
// "--no-sandbox" among the program's arguments or in QTWEBENGINE_CHROMIUM_FLAGS.
bool webEngineMayStart(bool superuser, const QStringList &arguments);

} // namespace quillmarsh
