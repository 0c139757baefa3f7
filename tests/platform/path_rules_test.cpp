/*
 * Checks path handling that works on the text alone; the paths used need not exist. Normalization
 * comes first because comparing paths and testing whether one lies inside another must give the
 * same answer for different spellings of a path. The remaining tests cover joining and taking
 * names apart.
 */
#include "platform/path_rules.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

struct NormalizeCase {
    const char *input;
    const char *expected;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, GivesTheLexicalNormalForm) {
    EXPECT_EQ(path_rules::normalize(GetParam().input), QString(GetParam().expected));
}

// In "/a/./b/../c" the single dot is dropped and ".." cancels b, which leaves "/a/c". Climbing
// above the root stays at the root, but "a/../.." keeps one ".." because a relative path can still
// climb. Dots that are part of a longer name, as in "..x", have no special meaning.
INSTANTIATE_TEST_SUITE_P(Paths, NormalizeTest,
                         ::testing::Values(NormalizeCase{"", ""}, NormalizeCase{"/", "/"},
                                           NormalizeCase{"//a///b/", "/a/b"},
                                           NormalizeCase{"/a/./b/../c", "/a/c"}, NormalizeCase{"/../..", "/"},
                                           NormalizeCase{"a/../..", ".."}, NormalizeCase{"./", "."},
                                           NormalizeCase{".", "."}, NormalizeCase{"/a/b", "/a/b"},
                                           NormalizeCase{"a", "a"}, NormalizeCase{"/a/..b/c.", "/a/..b/c."},
                                           NormalizeCase{"/a/.hidden/b", "/a/.hidden/b"},
                                           NormalizeCase{".hidden", ".hidden"}, NormalizeCase{"..x/y", "..x/y"},
                                           NormalizeCase{"/a/.", "/a"}, NormalizeCase{"/a/b/..", "/a"},
                                           NormalizeCase{"./a", "a"}, NormalizeCase{"../a", "../a"},
                                           NormalizeCase{"/.x/./y", "/.x/y"}, NormalizeCase{"/.x/.y/../z", "/.x/z"},
                                           // "\" is an ordinary character on Linux.
                                           NormalizeCase{"/a\\b/c", "/a\\b/c"}));

TEST(PathRules, JoinKeepsOneSeparatorAndLetsAnAbsolutePartWin) {
    EXPECT_EQ(path_rules::join("/a", "b"), "/a/b");
    EXPECT_EQ(path_rules::join("/a/", "b"), "/a/b");
    // An absolute second part discards the first one entirely.
    EXPECT_EQ(path_rules::join("/a", "/b"), "/b");
    EXPECT_EQ(path_rules::join("", "b"), "b");
    EXPECT_EQ(path_rules::join("/a", ""), "/a");
}

TEST(PathRules, ComparisonIsExactUnlessCaseIsIgnoredOnPurpose) {
    // Both sides are reduced to "/Home/x" before they are compared, so extra separators make no
    // difference while case does.
    EXPECT_TRUE(path_rules::equals("/Home/x/", "/Home//x"));
    EXPECT_FALSE(path_rules::equals("/home/X", "/home/x"));
    EXPECT_TRUE(path_rules::equalsIgnoringCase("/home/X", "/HOME/x/"));
    // The characters "@" and "[" stand directly before A and after Z in ASCII, so a range that is
    // off by one would change them.
    EXPECT_EQ(path_rules::normalizeIgnoringCase("/Az/[Z]@/x"), "/az/[z]@/x");
    EXPECT_EQ(path_rules::normalizeIgnoringCase(QString::fromUtf8("/ÄB/Ωmega")), QString::fromUtf8("/äb/ωmega"));
}

TEST(PathRules, InsideMeansStrictlyBelowAFolderNotASiblingWithTheSamePrefix) {
    EXPECT_TRUE(path_rules::isInside("/a/b/c", "/a/b"));
    // The root already ends in a separator, so adding another before comparing would wrongly
    // exclude its children.
    EXPECT_TRUE(path_rules::isInside("/a", "/"));
    EXPECT_FALSE(path_rules::isInside("/a/b", "/a/b"));
    // The text "/a/bc" does begin with "/a/b", but the match ends in the middle of a name.
    EXPECT_FALSE(path_rules::isInside("/a/bc", "/a/b"));
    EXPECT_FALSE(path_rules::isInside("/A/b/c", "/a/b"));
    EXPECT_TRUE(path_rules::isInsideIgnoringCase("/A/B/c", "/a/b/"));
}

TEST(PathRules, NamePartsFollowTheLastComponent) {
    EXPECT_EQ(path_rules::baseName("/a/b.txt"), "b.txt");
    EXPECT_EQ(path_rules::baseName("/a/b/"), "b");
    EXPECT_EQ(path_rules::baseName("/"), "");
    // Only the last dot counts, which splits "b.tar.gz" into "b.tar" and ".gz". A dot that begins
    // the name, or one in a folder's name, starts no extension.
    EXPECT_EQ(path_rules::extension("/a/b.tar.gz"), ".gz");
    EXPECT_EQ(path_rules::extension("/a/.bashrc"), "");
    EXPECT_EQ(path_rules::extension("/a.d/file"), "");
    EXPECT_EQ(path_rules::baseNameWithoutExtension("/a/b.tar.gz"), "b.tar");
    EXPECT_EQ(path_rules::parent("/a/b"), "/a");
    EXPECT_EQ(path_rules::parent("/a"), "/");
    // A bare name lies in the working folder, hence the dot.
    EXPECT_EQ(path_rules::parent("b"), ".");
    EXPECT_TRUE(path_rules::isAbsolute("/x"));
    EXPECT_FALSE(path_rules::isAbsolute("C:\\x"));
}
