#include "presentation/platform/url_opener.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// Stands in for the browser: records what the desktop was asked to open.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt calls this by its name, so it must stay a slot that takes one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

TEST(UrlOpener, OnlyWebAddressesWithAHostCanBeOpened) {
    const struct {
        const char *address;
        bool openable;
    } cases[] = {
        {"https://www.example.com/guides/", true}, {"http://example.com", true},   {"HTTPS://example.com", true},
        {"file:///etc/passwd", false},              {"ftp://example.com", false},  {"https://", false},
        {"javascript:alert(1)", false},             {"/usr/bin/xterm", false},     {"", false},
        {"mailto:someone@example.com", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UrlOpener::canOpen(c.address), c.openable) << c.address;
    }
}

TEST(UrlOpener, HandsOnlyWhatItCanOpenToTheBrowser) {
    BrowserStandIn browser;
    // The file scheme is caught too, so a file address that slipped through would be recorded and
    // break the count of one.
    for (const char *scheme : {"http", "https", "file"}) {
        QDesktopServices::setUrlHandler(scheme, &browser, "open");
    }
    EXPECT_TRUE(UrlOpener::open("https://www.example.com/guides/"));
    EXPECT_FALSE(UrlOpener::open("file:///etc/passwd"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl("https://www.example.com/guides/"));
    for (const char *scheme : {"http", "https", "file"}) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

} // namespace

#include "url_opener_test.moc"
