#pragma once

namespace quillmarsh::test {

// The root objects (the QML singleton Root) for surfaces that read them, such as the main
// shell: made once per process over an API client whose service cannot be reached, so the
// user view model ends signed out.
void exposeSurfaceRootObjects();

} // namespace quillmarsh::test
