#pragma once

namespace quillmarsh::test {

// Signs a user in through the pages' stand-in of the cloud with the pages' user view model, as
// the sign-in page does (presets seeded, automation started), and out again.
void signInSurfaceUser();
void signOutSurfaceUser();

// A temporary storage task of the signed-in user watching the desktop, the downloads and one
// more folder, with a few files already stored; and its end, the stored files kept.
void startStorageTask();
void endStorageTask();

} // namespace quillmarsh::test
