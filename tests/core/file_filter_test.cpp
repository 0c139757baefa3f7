/*
 * Runs FileFilter over a table of paths and compares four separate answers, and their union in
 * shouldIgnore, with the expected flags. The parameterised test does this once per row, and two
 * plain tests add separators and letters beyond ASCII. No file is created for these paths: the
 * answers come from the text alone.
 */
#include "core/file_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace quillmarsh {
namespace {

// A path and its four expected answers. They are independent: DESKTOP.INI is a system name and
// also has a junk extension, so two flags are true.
struct FilterCase {
    const char *path;
    // Decided by the whole last name: "desktop.ini.autosave" counts as a system name while
    // "thumbs.db.jpg" stays ordinary.
    bool system;
    // Decided by the text from the last dot: "movie.mkv.part" gives ".part" and is junk,
    // "report.tmp.pdf" gives ".pdf" and is not, and "/data/tmp" has no dot at all.
    bool junk;
    // Parent folders count too: "/in/.quillmarsh-unzip-0a1b2c3d4e5f/b.pdf" is temporary because of
    // its folder. The leading dot and the hyphen are both needed, so "quillmarsh-test-x" and
    // ".quillmarsh" do not match.
    bool temporary;
    // The marker has to start the name, so "a~$b.docx" is ordinary, and the ".~lock." form also
    // needs the closing "#".
    bool office;
};

class FileFilterTest : public ::testing::TestWithParam<FilterCase> {};

// Each list of the filter, and names that look close to an entry but are ordinary files.
INSTANTIATE_TEST_SUITE_P(Names, FileFilterTest,
                         ::testing::Values(
                             // system names, case ignored, bare or as a path
                             FilterCase{"Thumbs.db", true, false, false, false},
                             FilterCase{"/home/ann/Pictures/DESKTOP.INI", true, true, false, false},
                             FilterCase{"desktop.ini.autosave", true, false, false, false},
                             FilterCase{"thumbs.db:encryptable", true, false, false, false},
                             FilterCase{"/data/NTUSER.ini", true, true, false, false},
                             FilterCase{"IconCache.db", true, false, false, false},
                             FilterCase{"/home/ann/Music/.directory", true, false, false, false},
                             FilterCase{"/home/ann/Music/.hidden", true, false, false, false},
                             // junk extensions: partial downloads, logs, locks; the last dot decides
                             FilterCase{"/home/ann/Downloads/a.crdownload", false, true, false, false},
                             FilterCase{"/home/ann/Downloads/movie.mkv.part", false, true, false, false},
                             FilterCase{"setup.LOG", false, true, false, false},
                             FilterCase{"report.TMP", false, true, false, false},
                             FilterCase{"db.laccdb", false, true, false, false},
                             FilterCase{"notes.txt.swp", false, true, false, false},
                             FilterCase{"x.DS_Store", false, true, false, false},
                             FilterCase{"tar.gz.bak", false, true, false, false},
                             // a leading dot starts no extension
                             FilterCase{".DS_Store", false, false, false, false},
                             FilterCase{".log", false, false, false, false},
                             // temporary names
                             FilterCase{"/home/ann/.goutputstream-3XQ9B1", false, false, true, false},
                             FilterCase{"/mnt/share/.nfs000000000123", false, false, true, false},
                             // the program's own partial copies and unzip folders, and their content
                             FilterCase{"/out/.quillmarsh-part-0a1b2c3d4e5f", false, false, true, false},
                             FilterCase{".quillmarsh-copy-Ab12Cd", false, false, true, false},
                             FilterCase{"/in/.quillmarsh-unzip-0a1b2c3d4e5f/b.pdf", false, false, true, false},
                             FilterCase{"/tmp/quillmarsh-test-x/a.pdf", false, false, false, false},
                             FilterCase{"/.quillmarsh-part-0a1b/a.pdf", false, false, true, false},
                             FilterCase{"/in/.quillmarsh/b.pdf", false, false, false, false},
                             FilterCase{"/in/..quillmarsh-x/b.pdf", false, false, false, false},
                             FilterCase{"/home/ann/x.quillmarsh-part", false, false, false, false},
                             // office owner files, both forms; "~$" is not case-folded and needs no extension
                             FilterCase{"~$Report.docx", false, false, false, true},
                             FilterCase{"/data/~$budget", false, false, false, true},
                             FilterCase{"/home/ann/Documents/.~lock.Budget.xlsx#", false, false, false, true},
                             FilterCase{".~lock.Budget.xlsx", false, false, false, false},
                             // ordinary files
                             FilterCase{"photo.jpg", false, false, false, false},
                             FilterCase{"/home/ann/thumbs.db.jpg", false, false, false, false},
                             FilterCase{"/data/tmp", false, false, false, false},
                             FilterCase{"report.tmp.pdf", false, false, false, false},
                             FilterCase{"a~$b.docx", false, false, false, false},
                             FilterCase{"nfs-notes.txt", false, false, false, false}));

TEST_P(FileFilterTest, EachTestAndTheirUnion) {
    const FilterCase c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(FileFilter::isSystemFile(path), c.system);
    EXPECT_EQ(FileFilter::isJunkExtension(path), c.junk);
    EXPECT_EQ(FileFilter::isTemporaryName(path), c.temporary);
    EXPECT_EQ(FileFilter::isOfficeTemp(path), c.office);
    // For every row the union is true exactly when at least one of the four answers is, so
    // shouldIgnore adds no rule of its own.
    EXPECT_EQ(FileFilter::shouldIgnore(path), c.system || c.junk || c.temporary || c.office);
}

TEST(FileFilterTest, TrailingSeparatorIsIgnoredAndBackslashIsANameCharacter) {
    // With the final slash skipped, the last name is "Thumbs.db" and not an empty one.
    EXPECT_TRUE(FileFilter::shouldIgnore(QStringLiteral("/srv/share/Thumbs.db/")));
    // On this platform "\" does not split names, so this is one ordinary name.
    EXPECT_FALSE(FileFilter::isSystemFile(QStringLiteral("dir\\Thumbs.db")));
}

// Names of other letters are compared as Qt's case folding compares them: a few fold to ASCII.
TEST(FileFilterTest, NamesBeyondAsciiFoldAsQtFoldsThem) {
    // Holds just the extensions that the names below come close to. A new name that hits another
    // junk extension needs its entry here, or the expected value will not agree with the filter.
    const std::array<const char *, 3> entries{".swp", ".tmp", ".lnk"};
    for (const char16_t *name : {u"a.\u017Fwp", u"A.\u017FWP", u"a.tmp\u00e9", u"a.ln\u212A", u"\u212Aa.lnx"}) {
        const QString path = QString::fromUtf16(name);
        // The position has to be valid for sliced, so each name in the list must contain a dot.
        const QStringView extension = QStringView(path).sliced(path.lastIndexOf(u'.'));
        const bool folded = std::any_of(entries.begin(), entries.end(), [&](const char *entry) {
            return extension.compare(QLatin1String(entry), Qt::CaseInsensitive) == 0;
        });
        EXPECT_EQ(FileFilter::isJunkExtension(path), folded) << path.toStdString();
    }
}

} // namespace
} // namespace quillmarsh
