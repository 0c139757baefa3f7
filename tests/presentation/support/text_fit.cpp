/*
 * Walks the visual tree from the given item and returns one line of description for each kit text
 * that is cut off or too wide. The properties are read by name through the meta-object system, so
 * no private Qt Quick header is needed.
 */
#include "presentation/support/text_fit.h"

#include <QQuickItem>
#include <QRectF>

namespace quillmarsh::test {

namespace {

// Qt's enumerations as QML reads them.
constexpr int kPlainText = 0;
constexpr int kNoWrap = 0;

bool isShown(const QQuickItem *item) {
    return item->isVisible() && item->opacity() > 0 && item->width() > 0 && item->height() > 0;
}

// User data is drawn as plain text; a text whose whole wording is in a tooltip may be cut.
bool isKitText(const QQuickItem *item) {
    return item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty() &&
           item->property("textFormat").toInt() != kPlainText && !item->property("wholeTextInTooltip").toBool();
}

// The text itself often has no objectName, so the nearest named ancestor tells where it is, or "?"
// when there is none.
QString describe(const QQuickItem *text, const QString &fault) {
    const QQuickItem *named = text;
    while (named && named->objectName().isEmpty()) {
        named = named->parentItem();
    }
    return QStringLiteral("\"%1\" %2 (width %3, text %4, in %5)")
        .arg(text->property("text").toString(), fault)
        .arg(text->width())
        .arg(text->property("contentWidth").toDouble())
        .arg(named ? named->objectName() : QStringLiteral("?"));
}

void walk(QQuickItem *item, QStringList &found) {
    // Leaves the whole branch: children of an item that is hidden, fully transparent or without
    // size are not examined.
    if (!isShown(item)) {
        return;
    }
    if (isKitText(item)) {
        const bool wraps = item->property("wrapMode").toInt() != kNoWrap;
        if (item->property("truncated").toBool()) {
            // One pixel of tolerance for fractional widths: in an item 100 wide, content of 100.6
            // passes and 101.5 is reported. Wrapping texts are judged by truncation alone.
            found.append(describe(item, QStringLiteral("is cut off")));
        } else if (!wraps && item->property("contentWidth").toDouble() > item->width() + 1) {
            found.append(describe(item, QStringLiteral("is wider than its item")));
        }
    }
    for (QQuickItem *child : item->childItems()) {
        walk(child, found);
    }
}

} // namespace

QStringList textsThatDoNotFit(QQuickItem *top) {
    QStringList found;
    if (top) {
        walk(top, found);
    }
    return found;
}

} // namespace quillmarsh::test
