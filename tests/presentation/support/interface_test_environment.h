#pragma once

#include <QString>

namespace quillmarsh::test {

// Before the application object: the software renderer, which draws the same on the offscreen
// platform and under Xvfb.
void prepareInterfaceTests();
// After the application object: the control style and the icon font, and the interface
// preferences over this process's settings store.
void prepareInterfaceTestApplication();

// A path under the source tree (QUILLMARSH_SOURCE_DIR, which CTest sets).
QString sourcePath(const QString &relative);

} // namespace quillmarsh::test
