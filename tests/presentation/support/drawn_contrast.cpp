#include "presentation/support/drawn_contrast.h"

#include "presentation/support/contrast_ratio.h"
#include "presentation/support/drawn_words.h"

#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace quillmarsh::test {

namespace {

// Below this share of its ground's colour a layer drawn over a text is a faint tint (a hover,
// a selection) that leaves it readable as drawn; from it on it hides or dims the text.
constexpr double kCoveringAlpha = 0.15;
// The ground is judged at the ratio that nine in ten of its pixels under the ink reach: a
// gradient counts near its weaker end where the letters stand on it, while a hairline, a
// corner's edge or a neighbour's pixel inside the box (less than a tenth) does not decide.
constexpr double kGroundShare = 0.10;

// Colour emoji are drawn in their own colours, whatever the item declares.
bool isEmojiOnly(const QString &text) {
    const QList<uint> points = text.trimmed().toUcs4();
    return !points.isEmpty() && std::all_of(points.cbegin(), points.cend(), [](uint point) {
        return point >= 0x1F000 || point == 0xFE0F || point == 0x200D;
    });
}

bool isText(const QQuickItem *item) {
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// Items that draw, in the order the scene graph paints them: an item after the children it
// puts below itself (z < 0) and before the others, siblings by z and then in declaration order.
void inPaintOrder(QQuickItem *item, std::vector<QQuickItem *> &order) {
    if (!item->isVisible() || item->opacity() <= 0) {
        return;
    }
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    auto child = children.cbegin();
    for (; child != children.cend() && (*child)->z() < 0; ++child) {
        inPaintOrder(*child, order);
    }
    order.push_back(item);
    for (; child != children.cend(); ++child) {
        inPaintOrder(*child, order);
    }
}

double effectiveOpacity(const QQuickItem *item) {
    double opacity = 1.0;
    for (; item; item = item->parentItem()) {
        opacity *= item->opacity();
    }
    return opacity;
}

// The part of the item the window shows: its box cut by every clipping ancestor and the window.
// A text's bounding rectangle leaves out its padding, where the label of a check box or a switch
// stands beside the indicator, so the item's whole size counts too.
QRectF shownBox(const QQuickItem *item, const QRectF &window) {
    const QRectF drawn = item->boundingRect() | QRectF(QPointF(0, 0), item->size());
    QRectF box = item->mapRectToScene(drawn) & window;
    for (const QQuickItem *above = item->parentItem(); above && !box.isEmpty(); above = above->parentItem()) {
        if (above->clip()) {
            box &= above->mapRectToScene(above->clipRect());
        }
    }
    return box;
}

// How much of what lies under it an item drawn later hides, before its opacity: a rectangle by
// its colour's alpha; with `everyKind`, any other item that draws (an image, an effect) wholly.
double coverOf(const QQuickItem *item, bool everyKind) {
    if (item->inherits("QQuickRectangle")) {
        return item->property("color").value<QColor>().alphaF();
    }
    return everyKind && item->flags().testFlag(QQuickItem::ItemHasContents) && !isText(item) ? 1.0 : 0.0;
}

// An item painted after the text over the middle of its box, solid enough to hide it or to dim
// it: a popup, its dimmed backdrop, a drawer over the page.
bool isCovered(const std::vector<QQuickItem *> &order, std::size_t textAt, const QRectF &box,
               const QRectF &window, bool everyKind) {
    const QQuickItem *text = order[textAt];
    for (std::size_t later = textAt + 1; later < order.size(); ++later) {
        const QQuickItem *item = order[later];
        if (text->isAncestorOf(item)) {
            continue;
        }
        const double alpha = coverOf(item, everyKind) * effectiveOpacity(item);
        if (alpha >= kCoveringAlpha && shownBox(item, window).contains(box.center())) {
            return true;
        }
    }
    return false;
}

double pixelSizeOf(const QFont &font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// Large text (18.66 px bold, or 24 px) and the glyphs of the icon font need only 3:1.
double neededRatio(const QQuickItem *text) {
    const QFont font = text->property("font").value<QFont>();
    const double size = pixelSizeOf(font);
    const bool large = size >= 24 || (size >= 18.66 && font.weight() >= QFont::Bold);
    const bool glyph = text->property("glyph").isValid();
    return large || glyph ? 3.0 : 4.5;
}

// The text's colour laid over one ground pixel, and the contrast of the two.
double contrastOver(const QColor &ink, double alpha, QRgb ground) {
    const double red = qRed(ground) / 255.0;
    const double green = qGreen(ground) / 255.0;
    const double blue = qBlue(ground) / 255.0;
    const double inkLuminance =
        relativeLuminance(ink.redF() * alpha + red * (1 - alpha), ink.greenF() * alpha + green * (1 - alpha),
                          ink.blueF() * alpha + blue * (1 - alpha));
    return contrastOfLuminances(inkLuminance, relativeLuminance(red, green, blue));
}

int distance(QRgb one, double red, double green, double blue) {
    return int(std::abs(qRed(one) - red) + std::abs(qGreen(one) - green) + std::abs(qBlue(one) - blue));
}

// A pixel the text draws: changed by the texts, towards this text's colour. A change of
// another kind (a neighbour's letters in another colour, a control still moving) is not its ink.
bool isInk(QRgb drawn, QRgb ground, const QColor &ink, double alpha) {
    if (drawn == ground) {
        return false;
    }
    const double red = ink.red() * alpha + qRed(ground) * (1 - alpha);
    const double green = ink.green() * alpha + qGreen(ground) * (1 - alpha);
    const double blue = ink.blue() * alpha + qBlue(ground) * (1 - alpha);
    return distance(drawn, red, green, blue) < distance(ground, red, green, blue);
}

// The bounds of the text's ink in its box: empty where it draws nothing that shows (something
// not a rectangle covers it), as even a text of nearly its ground's colour changes a few pixels.
QRect inkBounds(const QImage &drawn, const QImage &ground, const QRect &box, const QColor &ink, double alpha) {
    QRect bounds;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (isInk(drawn.pixel(x, y), ground.pixel(x, y), ink, alpha)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

double groundRatio(const QColor &ink, double alpha, const QImage &ground, const QRect &bounds) {
    std::vector<double> ratios;
    ratios.reserve(std::size_t(bounds.width()) * std::size_t(bounds.height()));
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            ratios.push_back(contrastOver(ink, alpha, ground.pixel(x, y)));
        }
    }
    const auto at = ratios.begin() + std::ptrdiff_t(double(ratios.size() - 1) * kGroundShare);
    std::nth_element(ratios.begin(), at, ratios.end());
    return *at;
}

// Texts whose content may colour runs of its own (rich or styled text, links), as Qt reads them.
bool carriesOwnColours(const QQuickItem *text) {
    const QVariant format = text->property("textFormat");
    if (!format.isValid() || format.toInt() == Qt::PlainText) {
        return false;
    }
    return format.toInt() != Qt::AutoText || Qt::mightBeRichText(text->property("text").toString());
}

// The text as the report names it: an icon by its glyph's meaning, rich text by its words.
QString shownText(const QQuickItem *text) {
    const QVariant glyph = text->property("glyph");
    if (glyph.isValid()) {
        return "glyph " + glyph.toString();
    }
    const QString content = text->property("text").toString();
    const QString words =
        carriesOwnColours(text) ? QTextDocumentFragment::fromHtml(content).toPlainText() : content;
    return words.simplified().left(60);
}

QString nameAbove(const QQuickItem *item) {
    while (item && item->objectName().isEmpty()) {
        item = item->parentItem();
    }
    return item ? item->objectName() : QStringLiteral("?");
}

// Leaves the texts out of the next picture and puts them back, without touching a property of
// theirs (no binding broken, no layout moved, the things drawn inside a text kept).
void setTextsDrawn(const std::vector<QQuickItem *> &texts, bool drawn) {
    for (QQuickItem *text : texts) {
        if (drawn) {
            text->setFlag(QQuickItem::ItemHasContents, true);
            text->update();
        } else {
            text->update();
            text->setFlag(QQuickItem::ItemHasContents, false);
        }
    }
}

struct Candidate {
    QQuickItem *item;
    QRect box;
    std::size_t paintedAt;
};

// How a text reads as drawn: at its weakest, in the ink it was read in, over the ground there.
struct Reading {
    double ratio = 1;
    QString ink;
    QRgb ground = 0;
    bool drawsNothing = false;
};

bool changesAPixel(const QImage &drawn, const QImage &ground, const QRect &box) {
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (drawn.pixel(x, y) != ground.pixel(x, y)) {
                return true;
            }
        }
    }
    return false;
}

// A plain text in its declared colour over the ground under its ink; none for a text whose
// colour is wholly transparent, meant not to be seen.
std::optional<Reading> inDeclaredColour(const QQuickItem *text, const QRect &box, const QImage &drawn,
                                        const QImage &ground) {
    const QColor ink = text->property("color").value<QColor>();
    const double alpha = ink.alphaF() * effectiveOpacity(text);
    if (alpha <= 0) {
        return std::nullopt;
    }
    const QString inkName = QStringLiteral("%1 at %2").arg(ink.name(QColor::HexArgb)).arg(alpha, 0, 'f', 2);
    const QRect bounds = inkBounds(drawn, ground, box, ink, alpha);
    if (bounds.isEmpty()) {
        return Reading{1, inkName, ground.pixel(box.center()), true};
    }
    return Reading{groundRatio(ink, alpha, ground, bounds), inkName, ground.pixel(bounds.center()), false};
}

// A text whose runs carry their own colours, read word by word from its pixels; none when it
// draws only marks too small to judge.
std::optional<Reading> inOwnColours(const QRect &box, const QImage &drawn, const QImage &ground) {
    if (!changesAPixel(drawn, ground, box)) {
        return Reading{1, QStringLiteral("its runs"), ground.pixel(box.center()), true};
    }
    const std::optional<DrawnWord> word = weakestWord(drawn, ground, box);
    if (!word) {
        return std::nullopt;
    }
    const QString ink = QStringLiteral("its word at %1,%2 in %3")
                            .arg(word->at.x())
                            .arg(word->at.y())
                            .arg(QColor(word->ink).name());
    return Reading{word->ratio, ink, word->ground, false};
}

QString describe(const Candidate &candidate, const Reading &reading, double needed) {
    const QString shown = shownText(candidate.item);
    const QString where = QColor(reading.ground).name() + ", in " + nameAbove(candidate.item);
    if (reading.drawsNothing) {
        return QStringLiteral("\"%1\" changes no pixel: drawn in its ground's colour (%2 on %3)")
            .arg(shown, reading.ink, where);
    }
    return QStringLiteral("\"%1\" reads %2:1, needs %3:1 (%4 on %5)")
        .arg(shown)
        .arg(reading.ratio, 0, 'f', 2)
        .arg(needed)
        .arg(reading.ink, where);
}

} // namespace

QStringList textsThatReadPoorly(QQuickWindow &window, const QImage &picture) {
    const QImage drawn = picture.convertToFormat(QImage::Format_RGB32);
    const QRectF windowBox(QPointF(0, 0), QSizeF(window.size()));
    std::vector<QQuickItem *> order;
    inPaintOrder(window.contentItem(), order);

    std::vector<QQuickItem *> texts;
    std::vector<Candidate> judged;
    for (std::size_t at = 0; at < order.size(); ++at) {
        QQuickItem *item = order[at];
        if (!isText(item)) {
            continue;
        }
        texts.push_back(item);
        const QRectF box = shownBox(item, windowBox);
        // A disabled control's text is exempt, as the readability rules exempt inactive parts.
        const QString shown = item->property("text").toString();
        if (shown.trimmed().isEmpty() || isEmojiOnly(shown) || !item->isEnabled() || box.isEmpty() ||
            isCovered(order, at, box, windowBox, false)) {
            continue;
        }
        judged.push_back({item, box.toAlignedRect() & QRect(QPoint(0, 0), drawn.size()), at});
    }

    setTextsDrawn(texts, false);
    const QImage ground = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    setTextsDrawn(texts, true);

    QStringList faint;
    for (const Candidate &candidate : judged) {
        if (candidate.box.isEmpty()) {
            continue;
        }
        const std::optional<Reading> reading =
            carriesOwnColours(candidate.item)
                ? inOwnColours(candidate.box, drawn, ground)
                : inDeclaredColour(candidate.item, candidate.box, drawn, ground);
        // A text that changes no pixel is hidden by something drawn later, or drawn in its
        // ground's colour, which no one reads.
        if (!reading || (reading->drawsNothing &&
                         isCovered(order, candidate.paintedAt, QRectF(candidate.box), windowBox, true))) {
            continue;
        }
        const double needed = neededRatio(candidate.item);
        if (reading->ratio < needed) {
            faint.append(describe(candidate, *reading, needed));
        }
    }
    return faint;
}

} // namespace quillmarsh::test
