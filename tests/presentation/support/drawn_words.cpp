#include "presentation/support/drawn_words.h"

#include "presentation/support/contrast_ratio.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace quillmarsh::test {

namespace {

// Letters of one word stand at most this far apart side by side; a space is wider.
constexpr int kLetterGap = 3;
// An i's dot stands this far above its stem at most; lines stand further apart.
constexpr int kDotGap = 2;
// A word of fewer pixels (a dot, a comma, a dash) may hold no pixel of its full ink.
constexpr int kSmallestWord = 16;
// How far, in levels of 255, a fainter pixel may lie off the way from its ground to another ink
// and still count as an edge of that ink.
constexpr double kSameInkTolerance = 24;

// What the texts did to one pixel: its drawn colour less its ground, channel by channel.
struct Change {
    double red = 0;
    double green = 0;
    double blue = 0;
};

double dot(const Change &one, const Change &other) {
    return one.red * other.red + one.green * other.green + one.blue * other.blue;
}

// Touching changed pixels: a letter, or a part of one.
struct Piece {
    QRect bounds;
    int pixels = 0;
    QPoint core; // its pixel of strongest contrast
    double ratio = 0;
    Change change; // at the core
};

class Pixels {
public:
    Pixels(const QImage &drawn, const QImage &ground, const QRect &box)
        : drawn_(drawn), ground_(ground), box_(box) {}

    bool changed(QPoint at) const { return drawn_.pixel(at) != ground_.pixel(at); }
    double ratio(QPoint at) const { return contrastBetween(drawn_.pixel(at), ground_.pixel(at)); }
    Change change(QPoint at) const {
        const QRgb top = drawn_.pixel(at);
        const QRgb under = ground_.pixel(at);
        return {double(qRed(top) - qRed(under)), double(qGreen(top) - qGreen(under)),
                double(qBlue(top) - qBlue(under))};
    }
    std::size_t index(QPoint at) const {
        return std::size_t(at.y() - box_.top()) * std::size_t(box_.width()) +
               std::size_t(at.x() - box_.left());
    }

private:
    const QImage &drawn_;
    const QImage &ground_;
    QRect box_;
};

void addPixel(Piece &piece, QPoint at, const Pixels &pixels) {
    piece.bounds |= QRect(at, QSize(1, 1));
    ++piece.pixels;
    const double ratio = pixels.ratio(at);
    if (ratio > piece.ratio) {
        piece.ratio = ratio;
        piece.core = at;
        piece.change = pixels.change(at);
    }
}

std::vector<Piece> changedPieces(const Pixels &pixels, const QRect &box) {
    std::vector<bool> seen(std::size_t(box.width()) * std::size_t(box.height()), false);
    std::vector<Piece> pieces;
    std::vector<QPoint> pending;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QPoint start(x, y);
            if (seen[pixels.index(start)] || !pixels.changed(start)) {
                continue;
            }
            Piece piece;
            seen[pixels.index(start)] = true;
            pending.push_back(start);
            while (!pending.empty()) {
                const QPoint at = pending.back();
                pending.pop_back();
                addPixel(piece, at, pixels);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint next = at + QPoint(dx, dy);
                        if (box.contains(next) && !seen[pixels.index(next)] && pixels.changed(next)) {
                            seen[pixels.index(next)] = true;
                            pending.push_back(next);
                        }
                    }
                }
            }
            pieces.push_back(piece);
        }
    }
    return pieces;
}

bool standClose(const QRect &one, const QRect &other) {
    const int across = std::max(one.left(), other.left()) - std::min(one.right(), other.right()) - 1;
    const int down = std::max(one.top(), other.top()) - std::min(one.bottom(), other.bottom()) - 1;
    return across <= kLetterGap && down <= kDotGap;
}

// Whether the fainter change could be the stronger one's ink at partial cover: it points the
// same way from the ground, and not further.
bool sameInk(const Change &one, const Change &other) {
    const bool oneStronger = dot(one, one) >= dot(other, other);
    const Change &strong = oneStronger ? one : other;
    const Change &faint = oneStronger ? other : one;
    if (dot(strong, strong) == 0) {
        return true;
    }
    const double share = dot(faint, strong) / dot(strong, strong);
    const Change off{faint.red - share * strong.red, faint.green - share * strong.green,
                     faint.blue - share * strong.blue};
    return share > 0 && std::sqrt(dot(off, off)) <= kSameInkTolerance;
}

int rootOf(std::vector<int> &parents, int piece) {
    while (parents[piece] != piece) {
        parents[piece] = parents[parents[piece]];
        piece = parents[piece];
    }
    return piece;
}

// Joins the pieces into words: each piece's word is named by its root in the answer.
std::vector<int> wordsOf(std::vector<Piece> &pieces) {
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece &a, const Piece &b) { return a.bounds.left() < b.bounds.left(); });
    std::vector<int> parents(pieces.size());
    std::iota(parents.begin(), parents.end(), 0);
    for (std::size_t one = 0; one < pieces.size(); ++one) {
        for (std::size_t other = one + 1; other < pieces.size(); ++other) {
            if (pieces[other].bounds.left() > pieces[one].bounds.right() + kLetterGap + 1) {
                break;
            }
            if (standClose(pieces[one].bounds, pieces[other].bounds) &&
                sameInk(pieces[one].change, pieces[other].change)) {
                parents[std::size_t(rootOf(parents, int(one)))] = rootOf(parents, int(other));
            }
        }
    }
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        parents[piece] = rootOf(parents, int(piece));
    }
    return parents;
}

} // namespace

std::optional<DrawnWord> weakestWord(const QImage &drawn, const QImage &ground, const QRect &box) {
    const Pixels pixels(drawn, ground, box);
    std::vector<Piece> pieces = changedPieces(pixels, box);
    const std::vector<int> words = wordsOf(pieces);
    // Each word's size and strongest piece, kept at its root.
    std::vector<int> sizes(pieces.size(), 0);
    std::vector<int> strongest(pieces.size(), -1);
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        const auto word = std::size_t(words[piece]);
        sizes[word] += pieces[piece].pixels;
        if (strongest[word] < 0 || pieces[piece].ratio > pieces[std::size_t(strongest[word])].ratio) {
            strongest[word] = int(piece);
        }
    }
    std::optional<DrawnWord> weakest;
    for (std::size_t word = 0; word < pieces.size(); ++word) {
        if (sizes[word] < kSmallestWord) {
            continue;
        }
        const Piece &core = pieces[std::size_t(strongest[word])];
        if (!weakest || core.ratio < weakest->ratio) {
            weakest = DrawnWord{core.ratio, drawn.pixel(core.core), ground.pixel(core.core), core.core};
        }
    }
    return weakest;
}

} // namespace quillmarsh::test
