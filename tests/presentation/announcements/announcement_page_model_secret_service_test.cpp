// The announcements page model over real HTTP to the stand-in of the cloud, with the read ids
// in the test's own settings store.
#include "data/services/announcement_read_service.h"
#include "presentation/announcements/announcement_page_model.h"
#include "support/local_cloud_fixture.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// The content is a heading made of the id, so a test can tell from the page's current content
// which announcement is shown.
Json announcement(const QString &id, const char *createdAt) {
    return {{"id", id.toStdString()},
            {"title", "标题"},
            {"content", ("# " + id).toStdString()},
            {"type", "notice"},
            {"priority", 1},
            {"region", "ALL"},
            {"isActive", true},
            {"createdAt", createdAt}};
}

class AnnouncementPageModelTest : public test::LocalCloudFixture {
protected:
    // Asks the read service rather than the page, so the tests see what was stored and not what
    // the model believes.
    static QSet<QString> readIds() { return test::awaitTask(AnnouncementReadService::getReadAnnouncementIds()); }

    // GoogleTest builds a new fixture object for each test, so every test starts with a model that
    // has not loaded yet.
    AnnouncementPageModel page;
};

TEST_F(AnnouncementPageModelTest, ALoadShowsTheFirstCardAndMarksEveryAnnouncementRead) {
    server->seedAnnouncement(announcement("a", "2024-03-05T23:30:00Z"));
    server->seedAnnouncement(announcement("b", "2024-03-06T08:00:00Z"));
    server->seedAnnouncement(announcement("c", "2024-03-07T08:00:00Z"));
    // The model counts as loading before load() is even called; the flag falls once the load has
    // finished.
    EXPECT_TRUE(page.isLoading());
    test::awaitTask(page.load());

    EXPECT_FALSE(page.isLoading());
    ASSERT_EQ(page.count(), 3);
    EXPECT_EQ(page.positionText(), "1 / 3");
    EXPECT_FALSE(page.hasPrevious());
    EXPECT_TRUE(page.hasNext());
    // Read before any call to next(), so the marks on \"b\" and \"c\" come from the load itself
    // and not from paging to them.
    EXPECT_EQ(readIds(), (QSet<QString>{"a", "b", "c"}));

    page.next();
    page.next();
    EXPECT_EQ(page.positionText(), "3 / 3");
    EXPECT_TRUE(page.hasPrevious());
    EXPECT_FALSE(page.hasNext());
    // At the last card next() changes nothing: the zero-based index stays 2, shown as \"3 / 3\",
    // and does not wrap to the first card.
    page.next();
    EXPECT_EQ(page.currentIndex(), 2);

    // The second load starts from index 2, so a model that kept its position would be caught here.
    test::awaitTask(page.load());
    EXPECT_EQ(page.currentIndex(), 0) << "every load starts at the first card";
}

TEST_F(AnnouncementPageModelTest, OneAnnouncementHasNoStripButtonsAndItsDateAsReceived) {
    // Half an hour before midnight UTC is already 6 March in a zone such as UTC+1, so a conversion
    // to local time there would change the date expected below.
    server->seedAnnouncement(announcement("only", "2024-03-05T23:30:00Z"));
    test::awaitTask(page.load());
    EXPECT_EQ(page.positionText(), "1 / 1");
    EXPECT_FALSE(page.hasPrevious());
    EXPECT_FALSE(page.hasNext());
    EXPECT_EQ(page.currentDate(), "2024-03-05") << "no conversion to local time";
    EXPECT_EQ(page.currentContent(), "# only");
}

TEST_F(AnnouncementPageModelTest, AFailedFetchShowsItsTextMarksNothingAndRetryLoads) {
    server->seedAnnouncement(announcement("failing", "2024-03-05T10:00:00Z"));
    localcloud::PathFault unavailable;
    unavailable.status = 503;
    // The fault is not withdrawn before the second load, which is expected to succeed, so the test
    // relies on the first load using it up.
    server->addFault("/api/v1/announcements", unavailable);
    test::awaitTask(page.load());
    EXPECT_FALSE(page.isLoading());
    // Only the start of the message is fixed; the detail after it is left open and printed when
    // the check fails.
    EXPECT_TRUE(page.errorMessage().startsWith("Failed to load announcements: ")) << page.errorMessage().toStdString();
    EXPECT_FALSE(readIds().contains("failing"));

    test::awaitTask(page.load());
    EXPECT_TRUE(readIds().contains("failing"));
    // A load that succeeds must also clear the message left by the failed one.
    EXPECT_TRUE(page.errorMessage().isEmpty());
    EXPECT_EQ(page.count(), 1);
}

TEST_F(AnnouncementPageModelTest, AnAnswerThatIsNoListIsTheEmptyStateWithNothingMarked) {
    localcloud::PathFault object;
    // The answer is well-formed JSON, but \"data\" holds one object where a list belongs. Its id
    // would turn up among the read ids if the object were taken for an announcement.
    object.answer = Json{{"data", {{"id", "x"}}}};
    server->addFault("/api/v1/announcements", object);
    test::awaitTask(page.load());
    EXPECT_TRUE(page.errorMessage().isEmpty());
    EXPECT_EQ(page.count(), 0);
    EXPECT_FALSE(readIds().contains("x"));
}

TEST(AnnouncementLinks, OnlyWebAddressesWithAHostOpenAndAppLinksStayInside) {
    const struct {
        QString target;
        QString action;
    } cases[] = {{"app://rules/new", "internal"}, {"https://example.org/news", "open"},
                 {"http://example.org", "open"},  {"file:///etc/passwd", "ignore"},
                 {"https:///nohost", "ignore"},   {"javascript:alert(1)", "ignore"},
                 {"mailto:a@b.c", "ignore"},     {"/relative/path", "ignore"}};
    for (const auto &row : cases) {
        EXPECT_EQ(AnnouncementPageModel::linkAction(row.target), row.action) << row.target.toStdString();
    }
}

TEST(AnnouncementMarkdown, RawHtmlIsTextAndEachBlockGetsItsStyle) {
    // The sample has one block of each styled kind, and the text, quote and link colours all
    // differ, so the quote's colour cannot be mistaken for another.
    const QString html = AnnouncementPageModel::renderMarkdown(
        "# Big\n\n## Middle\n\nSome `code` and <b>bold?</b>\n\n> quoted\n", QColor("#111111"),
        QColor("#777777"), QColor("#2255AA"), true);
    EXPECT_TRUE(html.contains("&lt;b&gt;bold?&lt;/b&gt;")) << html.toStdString();
    EXPECT_TRUE(html.contains("font-size:20px")) << html.toStdString();
    EXPECT_TRUE(html.contains("font-size:18px"));
    EXPECT_TRUE(html.contains("font-size:15px"));
    EXPECT_TRUE(html.contains("line-height:160%"));
    EXPECT_TRUE(html.contains("font-size:14px; font-style:italic; color:#777777")) << html.toStdString();
    // The fixed-width family differs between machines, so it is asked of the system instead of
    // being written here.
    const QString monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    EXPECT_TRUE(html.contains(monospace)) << html.toStdString();
    // The closing bracket is left out, so the alpha may be written with further digits.
    EXPECT_TRUE(html.contains("background-color:rgba(255,255,255,0.1")) << html.toStdString();
}

// A link is drawn in the link colour wherever it stands, as the card draws it: Qt's own link
// colour, a pure blue, would stay on a heading's link and read poorly on the dark ground.
TEST(AnnouncementMarkdown, EveryLinkTakesTheLinkColour) {
    const QString html = AnnouncementPageModel::renderMarkdown(
        "# [In a heading](https://example.org/a)\n\nIn [a paragraph](https://example.org/b)\n\n"
        "> In [a quote](https://example.org/c)\n\n- In [a list](https://example.org/d)\n",
        QColor("#EEEEEE"), QColor("#AAAAAA"), QColor("#99C2FF"), true);
    // Parsing the HTML back gives the colour each run of text ends up with once the styles around
    // it are applied, which a search in the markup could not show.
    QTextDocument drawn;
    drawn.setHtml(html);
    QStringList links;
    for (QTextBlock block = drawn.begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of characters sharing one format, so a link with a single format
        // comes out as one fragment holding its whole text.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isAnchor()) {
                links.append(fragment.fragment().text());
                // QColor::name() writes lower-case digits, hence the lower-case form of the colour
                // passed in.
                EXPECT_EQ(format.foreground().color().name().toStdString(), "#99c2ff")
                    << fragment.fragment().text().toStdString();
            }
        }
    }
    // The colour check runs only for anchors that were found, so this list is what proves that all
    // four links survived, in document order.
    EXPECT_EQ(links, QStringList({"In a heading", "a paragraph", "a quote", "a list"}));
}

} // namespace
