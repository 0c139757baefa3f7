/*
 * Turns colour channels into linear light through a 256-level table, weighs them into a luminance
 * and compares two luminances as a ratio.
 */
#include "presentation/support/contrast_ratio.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmarsh::test {

namespace {

const std::array<double, 256> &linearLevels() {
    static const std::array<double, 256> levels = [] {
        std::array<double, 256> made{};
        for (int level = 0; level < 256; ++level) {
            const double value = level / 255.0;
            // Levels up to 10 (10/255 = 0.0392) take the straight part, 11 and above the curve.
            made[level] = value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        }
        return made;
    }();
    return levels;
}

double linear(double value) {
    // A blended 0.5 rounds to level 128; the clamp keeps the index inside the table.
    return linearLevels()[std::clamp(int(std::lround(value * 255)), 0, 255)];
}

} // namespace

double relativeLuminance(double red, double green, double blue) {
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double contrastOfLuminances(double one, double other) {
    // Either argument order gives the same ratio; against black the 0.05 avoids dividing by zero:
    // 1.05 / 0.05 = 21.
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

double contrastBetween(QRgb one, QRgb other) {
    const auto luminanceOf = [](QRgb colour) {
        return relativeLuminance(qRed(colour) / 255.0, qGreen(colour) / 255.0, qBlue(colour) / 255.0);
    };
    return contrastOfLuminances(luminanceOf(one), luminanceOf(other));
}

} // namespace quillmarsh::test
