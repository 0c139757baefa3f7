#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <optional>

namespace quillmarsh::test {

// A word as a text drew it: read at its strongest pixel against the ground under that pixel.
struct DrawnWord {
    double ratio = 0;
    QRgb ink = 0;
    QRgb ground = 0;
    QPoint at;
};

// The words the texts drew in the box, found in the pixels alone (`drawn` against `ground`, the
// same window without its texts), for a text whose runs and links carry colours of their own:
// letters that touch, or stand closer than a space, in inks one of which a fainter pixel of the
// other could be an edge of. Answers the word that reads weakest, or none when no word is large
// enough to hold a pixel of its full ink (a lone dot or comma is all edge).
std::optional<DrawnWord> weakestWord(const QImage &drawn, const QImage &ground, const QRect &box);

} // namespace quillmarsh::test
