// The check that judges every text by what is drawn, on small scenes of one planted text each:
// it reports what a user cannot read, and nothing a user reads or is not meant to see.
#include "presentation/support/drawn_contrast.h"
#include "presentation/support/surface_host.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace quillmarsh::test;

namespace {

struct Scene {
    // Shown in the failure trace only. It is not part of the QML.
    const char *name;
    const char *items;  // QML items on a dark ground of 480 by 160
    // Compared as a prefix, so the wording after it is free to change. The scenes expected to pass
    // leave it null and it is not read for them.
    const char *report; // what the report says of the text, or null for nothing
};

// The check's report on the scene, drawn in a window of its own.
QStringList reportOn(const Scene &scene) {
    // Declared before the host, so the folder is deleted only after the window that loaded from it
    // has gone.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Scene.qml"));
    QFile file(path);
    // ASSERT cannot be used here, because it returns without a value and this function has one to
    // return.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The ground has the very colour that the hidden texts use, so such a text leaves no trace in
    // the picture.
    file.write(QByteArray("import QtQuick\nRectangle {\n    color: \"#181C24\"\n") + scene.items + "\n}\n");
    // Closed before loading so that the buffered text is on disk when the QML engine opens the
    // file.
    file.close();
    SurfaceHost host({480, 160});
    EXPECT_TRUE(host.load(QUrl::fromLocalFile(path))) << host.warnings().join("\n").toStdString();
    // Two sources are combined: the view tells which texts exist and where, and the grabbed
    // picture tells what of them can be seen.
    return textsThatReadPoorly(host.view(), host.grab());
}

TEST(DrawnContrast, ReportsATextInItsGroundsColourAndRunsOrLinksInFaintColoursOfTheirOwn) {
    // Two verdicts are expected: "changes no pixel" for text that cannot be told from its ground,
    // and "reads" for text that is visible but faint. Three scenes set the item's colour to white
    // and hide the trouble in a run or link, so going by the color property alone would miss them.
    // In the padded label the letters start 60 pixels inside the item, which leaves most of its
    // box empty. Reports quote the words without their tags.
    const Scene scenes[] = {
        {"plain text in the ground's colour",
         R"(Text { x: 20; y: 20; text: "Nobody reads this"; color: "#181C24" })",
         "\"Nobody reads this\" changes no pixel"},
        {"a faint short label beyond its padding, as a check box's stands beside its indicator",
         R"(Text { x: 20; y: 20; leftPadding: 60; text: "RO"; color: "#3A3F4A" })", "\"RO\" reads "},
        {"rich text whose every run is in the ground's colour",
         R"(Text { x: 20; y: 20; textFormat: Text.RichText; color: "white"
                   text: "<font color='#181C24'>Nobody reads this</font>" })",
         "\"Nobody reads this\" changes no pixel"},
        {"a faint font colour run inside readable styled text",
         R"(Text { x: 20; y: 20; color: "white"
                   text: "Bright words and <font color='#454B57'>a faint run of words</font> too" })",
         "\"Bright words and a faint run of words too\" reads "},
        {"a link in Qt's own link colour inside readable rich text",
         R"(Text { x: 20; y: 20; textFormat: Text.RichText; color: "white"
                   text: "Bright words and <a href='https://example.org/news'>a link to the news</a> too" })",
         "\"Bright words and a link to the news too\" reads "},
    };
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        const QStringList report = reportOn(scene);
        // Exactly one report is wanted, so a text with one faint run must not be reported once per
        // run. EXPECT lets the remaining scenes run after a failure.
        EXPECT_EQ(report.size(), 1) << report.join("\n").toStdString();
        // The empty check comes first because first() may not be called on an empty list.
        EXPECT_TRUE(!report.isEmpty() && report.first().startsWith(scene.report))
            << report.join("\n").toStdString();
    }
}

TEST(DrawnContrast, PassesReadableTextsAndTextsNoOneIsMeantToSee) {
    // Most of the unseen texts have the ground's colour, so they would be reported if the check
    // did not first see that they are hidden, disabled or out of view. The window is 480 wide,
    // which puts x 600 outside it, and the clipped text at y 60 lies below its parent's height of
    // 40. The last text has a readable colour but is covered by the canvas, since later siblings
    // are drawn on top.
    const Scene scenes[] = {
        {"plain text", R"(Text { x: 20; y: 20; text: "Readable words"; color: "#E0E0E0" })", nullptr},
        {"rich text with a heading, bold words and a link of a readable colour",
         R"(Text { x: 20; y: 10; textFormat: Text.RichText; color: "white"
                   text: "<h2>Heading</h2><p><b>Bold</b> words and <a href='https://example.org' " +
                         "style='color:#99C2FF'>a link</a> and <font color='#C5C5C5'>a quieter run</font>.</p>" })",
         nullptr},
        {"a text at no opacity", R"(Text { x: 20; y: 20; opacity: 0; text: "Gone"; color: "#181C24" })",
         nullptr},
        {"a text in no colour at all", R"(Text { x: 20; y: 20; text: "Gone"; color: "transparent" })",
         nullptr},
        {"a text not visible", R"(Text { x: 20; y: 20; visible: false; text: "Gone"; color: "#181C24" })",
         nullptr},
        {"a disabled text", R"(Text { x: 20; y: 20; enabled: false; text: "Inactive"; color: "#181C24" })",
         nullptr},
        {"a text of spaces", R"(Text { x: 20; y: 20; text: "   "; color: "white" })", nullptr},
        {"a text outside the window", R"(Text { x: 600; y: 20; text: "Elsewhere"; color: "#181C24" })",
         nullptr},
        {"a text clipped away by its list",
         R"(Item { x: 20; y: 20; width: 200; height: 40; clip: true
                   Text { y: 60; text: "Scrolled away"; color: "#181C24" } })",
         nullptr},
        {"a text under an opaque picture drawn after it",
         R"(Text { x: 20; y: 20; text: "Under the picture"; color: "#E0E0E0" }
            Canvas { x: 0; y: 0; width: 300; height: 80; onPaint: { const c = getContext("2d"); c.fillStyle = "#181C24"; c.fillRect(0, 0, width, height) } })",
         nullptr},
    };
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        const QStringList report = reportOn(scene);
        // The joined report becomes the failure message, which shows the text that was wrongly
        // reported along with the scene's name.
        EXPECT_TRUE(report.isEmpty()) << report.join("\n").toStdString();
    }
}

} // namespace
