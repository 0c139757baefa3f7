#pragma once

namespace quillmarsh {

// The width of a drawer at the right edge of the page: at its first layout a share of the
// available width, never below the minimum; afterwards it changes only by a handle's drags.
class DrawerWidth {
public:
    DrawerWidth(double share, double minimum, double start) : share_(share), minimum_(minimum), width_(start) {}

    double value() const { return width_; }
    // The first layout with some width sets it; later ones change nothing. True when it changed.
    bool layOut(double available);
    // A drag by dx (leftwards negative) widens by -dx, within the minimum and the available width
    // (the available width wins when it is the narrower).
    void drag(double dx, double available);

private:
    double share_;
    double minimum_;
    double width_;
    bool laidOut_ = false;
};

} // namespace quillmarsh
