#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh::test {

// Tests that mount: the test starts this test program again, running only the named test, in a
// user and mount namespace of its own where it is root (`unshare`), so that its bind mounts and
// small file systems are seen by no one else and vanish with it. Works with and without root.

// Runs the test named by gtestFilter in such a child, with childVariable set to "1" so that the
// child test knows it runs there, and expects it to pass (the child's output is shown when it does
// not). Skips the calling test, saying why, where no such child can be started.
void expectPassesWithPrivateMounts(const QString &gtestFilter, const char *childVariable);

// In the child: mounts the folder `from` at `to` as well.
void bindMount(const QString &from, const QString &to);
// In the child: mounts an empty file system of `bytes` in memory at the folder.
void mountSmallFileSystem(const QString &folder, int64_t bytes);
// In the child: mounts at `folder` the union of `lower` under `upper` (writes go to `upper`;
// `work` is the file system's own empty folder beside it).
void mountOverlay(const QString &lower, const QString &upper, const QString &work, const QString &folder);

} // namespace quillmarsh::test
