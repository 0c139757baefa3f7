// The announcement card as it is drawn, read from its pixels in every look.
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/surface_host.h"

#include <QQuickItem>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillmarsh::test;

namespace {

// A pixel this far from the ground in some channel carries ink.
constexpr int kInk = 48;

int distance(QRgb pixel, QRgb ground) {
    return std::max({std::abs(qRed(pixel) - qRed(ground)), std::abs(qGreen(pixel) - qGreen(ground)),
                     std::abs(qBlue(pixel) - qBlue(ground))});
}

// One line of a list as drawn: the marker at its left, then the item's words.
struct DrawnItem {
    QRect marker;
    QRect words;
};

bool inkInRow(const QImage &picture, const QRect &box, int y, QRgb ground) {
    for (int x = box.left(); x <= box.right(); ++x) {
        if (distance(picture.pixel(x, y), ground) > kInk) {
            return true;
        }
    }
    return false;
}

bool inkInColumn(const QImage &picture, int x, int top, int bottom, QRgb ground) {
    for (int y = top; y <= bottom; ++y) {
        if (distance(picture.pixel(x, y), ground) > kInk) {
            return true;
        }
    }
    return false;
}

// The line's marker is its leftmost patch of ink, up to the first column without any; the words
// follow it.
DrawnItem itemOfLine(const QImage &picture, const QRect &box, int top, int bottom, QRgb ground) {
    int x = box.left();
    while (x <= box.right() && !inkInColumn(picture, x, top, bottom, ground)) {
        ++x;
    }
    const int markerLeft = x;
    while (x <= box.right() && inkInColumn(picture, x, top, bottom, ground)) {
        ++x;
    }
    const QRect marker(QPoint(markerLeft, top), QPoint(x - 1, bottom));
    return {marker, QRect(QPoint(x, top), QPoint(box.right(), bottom))};
}

// The lines of ink in the box, top to bottom.
QList<DrawnItem> itemsIn(const QImage &picture, const QRect &box, QRgb ground) {
    QList<DrawnItem> items;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        if (!inkInRow(picture, box, y, ground)) {
            continue;
        }
        const int top = y;
        while (y <= box.bottom() && inkInRow(picture, box, y, ground)) {
            ++y;
        }
        items.append(itemOfLine(picture, box, top, y - 1, ground));
    }
    return items;
}

// The pixel of the area furthest from the ground: its ink at full cover.
QRgb strongestIn(const QImage &picture, const QRect &area, QRgb ground) {
    QRgb strongest = ground;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (distance(picture.pixel(x, y), ground) > distance(strongest, ground)) {
                strongest = picture.pixel(x, y);
            }
        }
    }
    return strongest;
}

// The share of the ink in the pixel, read in each channel in which ink and ground differ
// enough to tell: one share in all of them for a pixel of that ink over the ground, at any
// cover; shares far apart for a pixel of another colour.
struct InkShares {
    double least = 1;
    double most = 0;
};

InkShares sharesOf(QRgb pixel, QRgb ground, QRgb ink) {
    InkShares shares;
    const auto read = [&](int pixelChannel, int groundChannel, int inkChannel) {
        if (std::abs(inkChannel - groundChannel) < kInk) {
            return;
        }
        const double share = double(pixelChannel - groundChannel) / double(inkChannel - groundChannel);
        shares.least = std::min(shares.least, share);
        shares.most = std::max(shares.most, share);
    };
    read(qRed(pixel), qRed(ground), qRed(ink));
    read(qGreen(pixel), qGreen(ground), qGreen(ink));
    read(qBlue(pixel), qBlue(ground), qBlue(ink));
    return shares;
}

QString named(QRgb colour) {
    return QColor(colour).name();
}

// Qt Quick draws a list item's bullet in the colour of the run drawn before it: after an item
// ending in a link, the link colour.
TEST(AnnouncementCard, EveryBulletOfAListIsDrawnInItsTextsColourAlsoAfterAnItemEndingInALink) {
    for (const Look &look : allLooks()) {
        SCOPED_TRACE(look.name().toStdString());
        applyLook(look);
        SurfaceHost host({1100, 700});
        ASSERT_TRUE(host.load(QUrl::fromLocalFile(sourcePath("tests/presentation/surfaces/AnnouncementGallery.qml")),
                              {{"shown", "list"}}))
            << host.warnings().join("\n").toStdString();
        const QImage picture = host.grab();
        const QQuickItem *text = host.find(QStringLiteral("announcementContent0"));
        ASSERT_NE(text, nullptr);
        const QRect box = text->mapRectToScene(text->boundingRect()).toAlignedRect() & picture.rect();
        const QRgb ground = picture.pixel(box.topLeft() + QPoint(2, 2));

        const QList<DrawnItem> items = itemsIn(picture, box, ground);
        ASSERT_EQ(items.size(), 2) << "the two items, one line each";
        // The second item is plain text: its words are drawn in the text colour alone.
        const QRgb textInk = strongestIn(picture, items[1].words, ground);
        for (int index = 0; index < items.size(); ++index) {
            const QRgb bullet = strongestIn(picture, items[index].marker, ground);
            const InkShares shares = sharesOf(bullet, ground, textInk);
            EXPECT_GE(shares.most, 0.5) << "item " << index << ": a bullet " << named(bullet).toStdString()
                                        << " too faint to read on " << named(ground).toStdString();
            EXPECT_LT(shares.most - shares.least, 0.15)
                << "item " << index << ": bullet " << named(bullet).toStdString() << ", text "
                << named(textInk).toStdString() << ", ground " << named(ground).toStdString();
        }
    }
}

} // namespace
