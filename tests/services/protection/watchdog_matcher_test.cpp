/*
 * Runs single watchdog rules against single paths, with no store or service behind them. A table
 * of target and path pairs goes through normalizePath and matchesRule, and further tests pin the
 * normal form, the root check and the configuration folders of a home. The path has to be
 * normalised by the caller, while the target goes in as the user typed it. The last tests take
 * WildcardCache alone: which patterns it stores, which one it gives up when full, and that
 * patterns answered without a stored expression agree with the compiled ones.
 */
#include "services/protection/watchdog_matcher.h"
#include "services/protection/wildcard_cache.h"

#include <QDir>
#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using namespace watchdog_matcher;

// Nature, level and the enabled flag keep their defaults: matching is tested here apart from what
// a matching rule then decides.
Rule protectionRule(WatchdogType type, const QString &target) {
    Rule rule;
    rule.kind = RuleKind::watchdog;
    rule.watchdogType = type;
    rule.target = target;
    return rule;
}

// The target reaches the matcher as written here, spaces and capitals included; the path is
// normalised first.
struct MatchCase {
    WatchdogType type;
    const char *target;
    const char *path;
    bool matches;
};

// Each row runs as a test of its own, so one wrong pair does not hide the others.
class RuleMatchTest : public ::testing::TestWithParam<MatchCase> {};

INSTANTIATE_TEST_SUITE_P(
    Targets, RuleMatchTest,
    ::testing::Values(
        // folder rules: the folder and everything in it, not its namesakes
        MatchCase{WatchdogType::dir, "/data", "/data", true},
        MatchCase{WatchdogType::dir, "/data", "/data/x", true},
        MatchCase{WatchdogType::dir, "/data", "/data2/x", false},
        MatchCase{WatchdogType::dir, "/data", "/dat", false},
        MatchCase{WatchdogType::dir, "/Data/Sub", "/DATA/sub/deep/f.txt", true},
        // targets are trimmed and normalised like paths
        MatchCase{WatchdogType::dir, "  /data/  ", "/data/x", true},
        MatchCase{WatchdogType::dir, "/data//sub/.", "/data/sub/x", true},
        MatchCase{WatchdogType::dir, "/data/", "/data2", false},
        // empty and root targets cover nothing (the root itself is refused before any rule)
        MatchCase{WatchdogType::dir, "", "/data/x", false},
        MatchCase{WatchdogType::dir, "   ", "/data/x", false},
        MatchCase{WatchdogType::dir, "/", "/data/x", false},
        // "\" is a name character here, so a Windows folder target covers no Linux path
        MatchCase{WatchdogType::dir, "C:\\Windows", "/c:/windows/x", false},
        // file rules: wildcards against the base name, case ignored, whole name
        MatchCase{WatchdogType::file, "*.TMP", "/d/x/Report.tmp", true},
        MatchCase{WatchdogType::file, "*.tmp", "/d/x/report.tmp.pdf", false},
        MatchCase{WatchdogType::file, "~$*", "/d/~$Budget.xlsx", true},
        MatchCase{WatchdogType::file, "?.txt", "/d/a.txt", true},
        MatchCase{WatchdogType::file, "?.txt", "/d/ab.txt", false},
        MatchCase{WatchdogType::file, "report", "/d/report/x.pdf", false},
        // regular-expression characters are literal
        MatchCase{WatchdogType::file, "a+b(1).txt", "/d/a+b(1).txt", true},
        MatchCase{WatchdogType::file, "a.txt", "/d/abtxt", false},
        MatchCase{WatchdogType::file, "[ab].txt", "/d/a.txt", false},
        // comma lists and bare extensions
        MatchCase{WatchdogType::file, ".exe, .BAT", "/d/run.bat", true},
        MatchCase{WatchdogType::file, ".exe, .BAT", "/d/setup.exe", true},
        MatchCase{WatchdogType::file, ".exe, .BAT", "/d/setup.msi", false},
        MatchCase{WatchdogType::file, ".bashrc", "/home/ann/.bashrc", true},
        MatchCase{WatchdogType::file, ", ,", "/d/x", false},
        // a pattern with a folder part is matched against the whole path
        MatchCase{WatchdogType::file, "/swapfile", "/swapfile", true},
        MatchCase{WatchdogType::file, "/swapfile", "/data/swapfile", false},
        MatchCase{WatchdogType::file, "/data/*.key", "/data/keys/site.KEY", true},
        MatchCase{WatchdogType::file, "C:\\pagefile.sys", "/pagefile.sys", false}));

TEST_P(RuleMatchTest, MatchesNormalisedPath) {
    const MatchCase c = GetParam();
    // A new cache for each row keeps a pattern compiled for one row from serving another.
    WildcardCache patterns;
    const Rule rule = protectionRule(c.type, QString::fromUtf8(c.target));
    EXPECT_EQ(matchesRule(rule, normalizePath(QString::fromUtf8(c.path)), patterns), c.matches);
}

// Step by step: the outer spaces go, the doubled slash and "." vanish, "x/.." cancels out, the
// closing slash is dropped and the rest becomes lower case. This works on the text alone, so none
// of these folders has to exist.
TEST(WatchdogMatcherTest, NormalisedPathIsTrimmedLexicalAndLowerCase) {
    EXPECT_EQ(normalizePath(QStringLiteral("  /Data//Sub/./x/../Y.TXT/ ")),
              QStringLiteral("/data/sub/y.txt"));
    // ".." cannot climb out of a protected folder unnoticed
    EXPECT_EQ(normalizePath(QStringLiteral("/home/ann/../../etc/passwd")), QStringLiteral("/etc/passwd"));
}

// Empty and blank paths count as the root too, so a caller that passes no path gets the root's
// refusal. "/.." stays at the root because nothing lies above it.
TEST(WatchdogMatcherTest, RootIsTheRootOrNothing) {
    for (const char *root : {"/", "//", " / ", "", "   ", "/.."}) {
        EXPECT_TRUE(isRootPath(normalizePath(QString::fromUtf8(root)))) << root;
    }
    for (const char *other : {"/data", "a", "/a"}) {
        EXPECT_FALSE(isRootPath(normalizePath(QString::fromUtf8(other)))) << other;
    }
}

TEST(WatchdogMatcherTest, UserAppDataCoversInsideOfConfigLocalAndCacheOfAnyHome) {
    // The account running the test may have its home outside /home, so that home is tried as a
    // case of its own.
    const QString home = QDir::homePath();
    for (const QString &inside :
         {QStringLiteral("/home/ann/.config/app/settings.json"), QStringLiteral("/home/bob/.local/share/x"),
          QStringLiteral("/HOME/Ann/.Cache/f"), QStringLiteral("/root/.config/x"),
          home + "/.cache/thumbnails"}) {
        EXPECT_TRUE(isInsideUserAppData(normalizePath(inside))) << inside.toStdString();
    }
    // The first two are the folders themselves, one with a closing slash. The others put ".config"
    // one level too deep or directly under /home, use a place that is no home, or only share the
    // start of the name.
    for (const QString &outside :
         {QStringLiteral("/home/ann/.config"), QStringLiteral("/home/ann/.local/"),
          QStringLiteral("/home/ann/Documents/x"), QStringLiteral("/home/ann/x/.config/y"),
          QStringLiteral("/home/.config/y"), QStringLiteral("/srv/.cache/y"),
          QStringLiteral("/home/ann/.configs/y"), home + "/.cache"}) {
        EXPECT_FALSE(isInsideUserAppData(normalizePath(outside))) << outside.toStdString();
    }
}

TEST(WildcardCacheTest, KeepsOneHundredPatternsDroppingTheFirstCompiled) {
    WildcardCache cache;
    for (int i = 0; i < WildcardCache::kCapacity; ++i) {
        // The "?" matters: a plain literal, or one star with a literal end, is answered without
        // being stored and would leave the cache empty.
        EXPECT_TRUE(cache.matches(QStringLiteral("?.e%1").arg(i), QStringLiteral("f.e%1").arg(i)));
    }
    // A hit does not refresh the first entry's place.
    EXPECT_TRUE(cache.matches(QStringLiteral("?.e0"), QStringLiteral("g.e0")));
    // The number is written out so that a changed kCapacity fails here; the loop alone would
    // follow it silently.
    EXPECT_EQ(cache.size(), 100);
    // This is pattern 101: "?.e0" leaves although it was used a moment ago, because age counts
    // from compiling.
    EXPECT_TRUE(cache.matches(QStringLiteral("?.new"), QStringLiteral("a.new")));
    EXPECT_EQ(cache.size(), 100);
    EXPECT_FALSE(cache.contains(QStringLiteral("?.e0")));
    EXPECT_TRUE(cache.contains(QStringLiteral("?.e1")));
    EXPECT_TRUE(cache.contains(QStringLiteral("?.new")));
}

TEST(WildcardCacheTest, ALiteralPatternOrOneOfAStarAndALiteralEndOrStartAnswersAsItsExpression) {
    WildcardCache cache;
    // Besides plain cases these hold characters with a meaning in regular expressions, letters
    // outside ASCII whose case must be folded, and a null pattern.
    const QString patterns[] = {QStringLiteral("*"),      QStringLiteral("*.pdf"),  QStringLiteral("*.tar.gz"),
                                QStringLiteral("*ä.b"),   QStringLiteral("*.[x]+"), QStringLiteral("~$*"),
                                QStringLiteral("ä.b*"),   QStringLiteral("a.pdf*"), QStringLiteral("a.pdf"),
                                QStringLiteral("ä.b"),    QStringLiteral("y.[x]+"), QStringLiteral("c:\\pagefile.sys"),
                                QString()};
    // ".pdf" and "~$" leave the star nothing to match, and "a.pdf.txt" shows that an ending must
    // be the real end.
    const QString names[] = {QString(),
                             QStringLiteral("a.pdf"),
                             QStringLiteral("A.PDF"),
                             QStringLiteral("a.pdf.txt"),
                             QStringLiteral(".pdf"),
                             QStringLiteral("x.tar.gz"),
                             QStringLiteral("line\n.pdf"),
                             QStringLiteral("XÄ.B"),
                             QStringLiteral("Ä.Bx"),
                             QStringLiteral("y.[x]+"),
                             QStringLiteral("y.xx"),
                             QStringLiteral("~$report.docx"),
                             QStringLiteral("~$"),
                             QStringLiteral("x~$y"),
                             QStringLiteral("C:\\PageFile.SYS"),
                             QStringLiteral("pagefile.sys")};
    for (const QString &pattern : patterns) {
        for (const QString &name : names) {
            EXPECT_EQ(cache.matches(pattern, name), WildcardCache::compile(pattern).match(name).hasMatch())
                << pattern.toStdString() << " " << name.toStdString();
        }
        // All names have been tried by now, so the pattern never needed a stored expression. The
        // static compile above does not fill this cache.
        EXPECT_FALSE(cache.contains(pattern));
    }
}

// A Linux file name may contain a line feed, which the dot of a regular expression skips by
// default; the compiled form has to accept it.
TEST(WildcardCacheTest, StarAndQuestionMarkAlsoMatchLineFeeds) {
    EXPECT_TRUE(WildcardCache::compile(QStringLiteral("a*b")).match(QStringLiteral("a\nb")).hasMatch());
    EXPECT_TRUE(WildcardCache::compile(QStringLiteral("a?b")).match(QStringLiteral("a\nb")).hasMatch());
}

} // namespace
} // namespace quillmarsh
