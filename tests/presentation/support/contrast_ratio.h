#pragma once

#include <QRgb>

namespace quillmarsh::test {

// The relative luminance of a colour given as three channels from 0 to 1.
double relativeLuminance(double red, double green, double blue);
// The contrast of two luminances, from 1:1 (the same) to 21:1 (black and white).
double contrastOfLuminances(double one, double other);
// The contrast of two opaque colours.
double contrastBetween(QRgb one, QRgb other);

} // namespace quillmarsh::test
