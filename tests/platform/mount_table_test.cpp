/*
 * Checks how a path is translated into a device and a path within that device's file system, using
 * a fixed mount table text, and then asks the running system for its own. Paths that reach the
 * same file through different mounts must give equal places. The last test makes a real mount and
 * therefore does its work in a child run with private mounts.
 */
#include "platform/mount_table.h"

#include "platform/mount_changes.h"
#include "support/private_mounts.h"
#include "support/test_environment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quillmarsh::platform {
namespace {

// A root file system, a second one at /data, a bind of its folder "vault" (whose name holds a
// space) at /mnt/other place, and a mount stacked on /stack twice.
const QByteArray kMountInfo =
    "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 21 8:17 / /data rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
    "31 21 8:17 /my\\040vault /mnt/other\\040place rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
    "40 21 0:50 / /stack rw - tmpfs tmpfs rw\n"
    "41 40 0:51 / /stack rw - tmpfs tmpfs rw\n"
    "malformed line\n";

TEST(MountTable, APathIsPlacedThroughTheMountThatHoldsIt) {
    const MountTable table = MountTable::fromMountInfo(kMountInfo);
    // The place is the mount's root plus what follows its mount point. "/data/my vault/x" and
    // "/mnt/other place/x" thus both become "/my vault/x" on 8:17. "/mnt/other placed/x" shares
    // only leading text with the bind and falls to the root mount, and on /stack the later mount,
    // 0:51, wins.
    const struct {
        const char *path;
        FileSystemPlace place;
    } cases[] = {
        {"/home/ann/a.txt", {"8:1", "/home/ann/a.txt"}},
        {"/data/my vault/x", {"8:17", "/my vault/x"}},
        {"/mnt/other place/x", {"8:17", "/my vault/x"}},
        {"/mnt/other place", {"8:17", "/my vault"}},
        {"/mnt/other placed/x", {"8:1", "/mnt/other placed/x"}},
        {"/stack/a", {"0:51", "/a"}},
        {"/", {"8:1", "/"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(table.placeOf(QString::fromUtf8(c.path)), c.place) << c.path;
    }
    // With no mounts listed, not even a root, nothing holds the path and the answer is empty.
    EXPECT_EQ(MountTable::fromMountInfo({}).placeOf(QStringLiteral("/a")), std::nullopt);
}

TEST(MountTable, WhatIsMountedWithinAFolderIsEachMountsDeviceAndRoot) {
    const MountTable table = MountTable::fromMountInfo(kMountInfo);
    // A mount on the folder itself counts as within it, while "/sta" does not match "/stack"
    // because whole names are compared. Stacked mounts are both listed, in table order, even
    // though the upper one hides the other.
    const struct {
        const char *folder;
        Qt::CaseSensitivity sensitivity;
        QList<FileSystemPlace> places;
    } cases[] = {
        {"/mnt", Qt::CaseSensitive, {{"8:17", "/my vault"}}},
        {"/mnt/other place", Qt::CaseSensitive, {{"8:17", "/my vault"}}},
        {"/stack", Qt::CaseSensitive, {{"0:50", "/"}, {"0:51", "/"}}},
        {"/STACK", Qt::CaseSensitive, {}},
        {"/STACK", Qt::CaseInsensitive, {{"0:50", "/"}, {"0:51", "/"}}},
        {"/sta", Qt::CaseInsensitive, {}},
        {"/data/my vault", Qt::CaseSensitive, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(table.placesMountedWithin(QString::fromUtf8(c.folder), c.sensitivity), c.places) << c.folder;
    }
}

TEST(MountTable, TheCurrentTableHoldsTheRoot) {
    const std::optional<FileSystemPlace> place = MountTable::current().placeOf(QDir::rootPath());
    ASSERT_TRUE(place.has_value());
    EXPECT_FALSE(place->device.isEmpty());
}

// The table is read again only after a change: a mount made after the first question is told
// once, and nothing else is.
TEST(MountChanges, AMountIsToldOnceAndNothingElse) {
    // The variable tells the two runs apart: without it the test only starts the child and
    // returns. The name handed over must stay equal to this test's own name.
    const char *const child = "QUILLMARSH_MOUNT_CHANGES_CHILD";
    if (!qEnvironmentVariableIsSet(child)) {
        test::expectPassesWithPrivateMounts(QStringLiteral("MountChanges.AMountIsToldOnceAndNothingElse"), child);
        return;
    }
    MountChanges changes;
    // The first question is answered with yes although nothing was mounted. It has to be used up
    // here, or the yes after the mount would prove nothing.
    EXPECT_TRUE(changes.changedSinceLastAsked());
    EXPECT_FALSE(changes.changedSinceLastAsked());
    const test::TempFolder folder;
    test::mountSmallFileSystem(folder.path(), 1 << 20);
    EXPECT_TRUE(changes.changedSinceLastAsked());
    EXPECT_FALSE(changes.changedSinceLastAsked());
}

} // namespace
} // namespace quillmarsh::platform
