// System error texts are stored in the system's own wording, which the run log's error table
// reads, whatever language the desktop speaks.
#include "platform/error_description.h"
#include "platform/file_system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace quillmarsh::platform;

namespace {

TEST(ErrorDescription, GivesTheUntranslatedWordingAndFileErrorsCarryIt) {
    EXPECT_EQ(errorDescription(ENOENT), "No such file or directory");
    EXPECT_EQ(errorDescription(EXDEV), "Invalid cross-device link");
    EXPECT_EQ(errorDescription(ENOTEMPTY), "Directory not empty");
    EXPECT_EQ(errorDescription(EEXIST), "File exists");
    EXPECT_FALSE(errorDescription(123456).isEmpty());
    const FileSystemError error = FileSystemError::fromErrno("rename /a", EACCES);
    EXPECT_STREQ(error.what(), "rename /a: Permission denied");
    EXPECT_EQ(error.errorNumber(), EACCES);
}

} // namespace
