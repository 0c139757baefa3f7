/*
 * Checks which files a rule reads from and which paths its actions write to, without touching a
 * disk: the cases are plain path texts and metadata strings. Most checks are tables, where a
 * struct holds one input with its expected answer, a parameterised test runs the call on it, and
 * the instantiation lists the rows. Rows share no state, so one can be added or moved freely.
 */
#include "services/engine/rule_scope.h"

#include <gtest/gtest.h>

namespace quillmarsh::rule_scope {
namespace {

struct MetaCase {
    // Null stands for metadata that is absent, which is a different input from the empty text.
    const char *meta;
    // Settings of the two readers, as "path=0|1" pairs; "" for none.
    SubfolderSettings realTime;
    SubfolderSettings fullScan;
};

class SubfolderMetaTest : public ::testing::TestWithParam<MetaCase> {};

TEST_P(SubfolderMetaTest, ReadersAgreeOnGoodTextAndDifferOnBadElements) {
    const MetaCase &c = GetParam();
    // Null has to become nullopt here: fromUtf8(nullptr) would give an optional that holds a null
    // QString, and the absent case would go untested. The explicit optional gives both branches of
    // the conditional a common type.
    const auto meta = c.meta ? std::optional<QString>(QString::fromUtf8(c.meta)) : std::nullopt;
    EXPECT_EQ(parseSubfolderMeta(meta), c.realTime);
    EXPECT_EQ(readSubfolderMetaPrefix(meta), c.fullScan);
}

// A missing or null includeSubfolders counts as true, so "/b" and "/c" both read as true. An
// object at the top level gives no settings, as only an array is read. In the last row the path 3
// is as bad as a wrong flag: one reader drops "/in" too, the other keeps it.
INSTANTIATE_TEST_SUITE_P(
    Texts, SubfolderMetaTest,
    ::testing::Values(
        MetaCase{nullptr, {}, {}}, MetaCase{"", {}, {}}, MetaCase{"not json", {}, {}},
        MetaCase{R"({"path":"/in"})", {}, {}},
        MetaCase{R"([{"path":"/in","includeSubfolders":false},{"path":"/b"},{"path":"/c","includeSubfolders":null}])",
                 {{"/in", false}, {"/b", true}, {"/c", true}},
                 {{"/in", false}, {"/b", true}, {"/c", true}}},
        // The real-time reader passes over a non-object; the full scan stops there.
        MetaCase{R"([{"path":"/in","includeSubfolders":false},7,{"path":"/b","includeSubfolders":false}])",
                 {{"/in", false}, {"/b", false}},
                 {{"/in", false}}},
        // A bad value spoils every setting for the real-time reader; the full scan keeps the prefix.
        MetaCase{R"([{"path":"/in","includeSubfolders":false},{"path":"/b","includeSubfolders":"no"}])", {},
                 {{"/in", false}}},
        MetaCase{R"([{"path":"/in","includeSubfolders":false},{"path":3}])", {}, {{"/in", false}}}));

struct ScopeCase {
    const char *path;
    bool includeSubfolders;
    bool inScope;
};

class SourceScopeTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(SourceScopeTest, SubfolderSettingDecidesDeeperFiles) {
    const ScopeCase &c = GetParam();
    Rule rule;
    rule.sourceDirs = {QStringLiteral("/data/In")};
    const SubfolderSettings settings{{QStringLiteral("/data/In"), c.includeSubfolders}};
    EXPECT_EQ(isInSourceScope(QString::fromUtf8(c.path), rule, settings), c.inScope) << c.path;
}

// "/data/In2/a.pdf" begins with the text "/data/In" yet lies in another folder, so comparing bare
// prefixes would fail that row. A backslash is an ordinary character of a name, which makes
// "sub\a.pdf" a file directly in the folder and in scope even with subfolders off.
INSTANTIATE_TEST_SUITE_P(Paths, SourceScopeTest,
                         ::testing::Values(ScopeCase{"/data/In/a.pdf", false, true},
                                           ScopeCase{"/data/In/sub/a.pdf", false, false},
                                           ScopeCase{"/data/In/sub/a.pdf", true, true},
                                           ScopeCase{"/data/In", false, true},
                                           ScopeCase{"/data/In2/a.pdf", true, false},
                                           // Case is part of the name here.
                                           ScopeCase{"/data/in/a.pdf", true, false},
                                           ScopeCase{"/data/In/sub\\a.pdf", false, true}));

TEST(SourceScope, FolderWithoutEntryIncludesSubfoldersAndNoFoldersMeansEverywhere) {
    Rule rule;
    EXPECT_TRUE(isInSourceScope(QStringLiteral("/anywhere/x.txt"), rule, {}));
    rule.sourceDirs = {QStringLiteral("/a"), QStringLiteral("/b")};
    // Only "/a" has an entry. "/a/s/x.txt" is therefore shut out, while "/b/s/x.txt" at the same
    // depth falls back to including subfolders.
    const SubfolderSettings settings{{QStringLiteral("/a"), false}};
    EXPECT_FALSE(isInSourceScope(QStringLiteral("/a/s/x.txt"), rule, settings));
    EXPECT_TRUE(isInSourceScope(QStringLiteral("/b/s/x.txt"), rule, settings));
}

struct CoverCase {
    const char *destination;
    const char *prefix; // nullptr: covers nothing
    // True when the prefix is a whole folder, false when it is text that a longer name may
    // continue.
    bool folder;
};

class DestinationCoverTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(DestinationCoverTest, CleanedLowerCasedAndCutAtAPlaceholderOfTheLastName) {
    const CoverCase &c = GetParam();
    const auto cover = destinationCover(QString::fromUtf8(c.destination));
    if (c.prefix) {
        // The parentheses are needed because the preprocessor would otherwise split the macro's
        // arguments at the comma inside the braces.
        EXPECT_EQ(cover, (DestinationCover{QString::fromUtf8(c.prefix), c.folder})) << c.destination;
    } else {
        EXPECT_EQ(cover, std::nullopt) << c.destination;
    }
}

// A placeholder folder before the last name drops out, so "/data/{Year}/sorted" gives
// "/data/sorted". Where only the root is left, as with "/{Year}" or "/data/..", the answer is
// nothing rather than a prefix matching every absolute path.
INSTANTIATE_TEST_SUITE_P(
    Destinations, DestinationCoverTest,
    ::testing::Values(CoverCase{"/Data/Archive/{Year}/{Month}", "/data/archive/", false},
                      CoverCase{"/data/sorted/photos-{Year}", "/data/sorted/photos-", false},
                      CoverCase{"/data/{Year}/sorted", "/data/sorted", true},
                      CoverCase{"/data//sorted/  ", "/data/sorted", true},
                      CoverCase{"/data/in/x/../sorted/./{Year}", "/data/in/sorted/", false},
                      CoverCase{"/data/in/x/..", "/data/in", true},
                      CoverCase{"{Year}/{Month}", nullptr, false}, CoverCase{"/{Year}", nullptr, false},
                      CoverCase{"/data/..", nullptr, false}, CoverCase{"/", nullptr, false},
                      CoverCase{"", nullptr, false}, CoverCase{"  ", nullptr, false}));

struct CoveredCase {
    const char *destination;
    const char *path;
    bool covered;
};

class CoveredPathTest : public ::testing::TestWithParam<CoveredCase> {};

TEST_P(CoveredPathTest, AFolderCoversItselfAndBelowAndAPlaceholderNameItsTextPrefix) {
    const CoveredCase &c = GetParam();
    Rule rule;
    // The destination sits on the second action, so looking at the first alone would fail the
    // covered rows.
    rule.actions = {ActionItem{}, ActionItem{}};
    rule.actions[1].destination = QString::fromUtf8(c.destination);
    EXPECT_EQ(isCoveredByDestination(FileHandle(QString::fromUtf8(c.path)), rule), c.covered)
        << c.destination << " " << c.path;
}

// A folder match must end at a separator, which keeps "/data/dst-inbox" out of "/data/dst".
// "photos-{Year}" needs its hyphen, so plain "photos" is not covered. Case is ignored here, unlike
// in the source scope, and ".." is resolved on both sides before comparing.
INSTANTIATE_TEST_SUITE_P(
    Paths, CoveredPathTest,
    ::testing::Values(CoveredCase{"/data/dst", "/data/dst", true},
                      CoveredCase{"/data/dst", "/data/dst/x.pdf", true},
                      CoveredCase{"/data/Dst", "/DATA/dst/sub/x.pdf", true},
                      CoveredCase{"/data/dst", "/data/dst-inbox/x.pdf", false},
                      CoveredCase{"/data/dst", "/data/dst2/x.pdf", false},
                      CoveredCase{"/data/sorted/photos-{Year}", "/data/sorted/photos-2024/x.jpg", true},
                      CoveredCase{"/data/sorted/photos-{Year}", "/data/sorted/photos/x.jpg", false},
                      CoveredCase{"/data/sorted/{Year}", "/data/sorted/2024/x.jpg", true},
                      CoveredCase{"/data/in/x/../sorted/{Year}", "/data/in/sorted/2024/x.jpg", true},
                      CoveredCase{"/data/in/x/../sorted/{Year}", "/data/in/x/a.jpg", false},
                      CoveredCase{"/data/sorted", "/data/in/../sorted/x.jpg", true}));

} // namespace
} // namespace quillmarsh::rule_scope
