/*
 * Derives the pane's mode, width and title visibility from three stored inputs and an overlay
 * flag, computed anew at each read. The setters return early on an unchanged value and otherwise
 * emit one shared signal, so bindings read the derived values again. toggle either asks the owner
 * for another display mode, leaving the stored one alone, or flips the overlay.
 */
#include "presentation/widgets/navigation_pane_state.h"

namespace quillmarsh {

namespace {
const QString kTop = QStringLiteral("top");
const QString kExpanded = QStringLiteral("expanded");
const QString kCompact = QStringLiteral("compact");
const QString kMinimal = QStringLiteral("minimal");
const QString kAuto = QStringLiteral("auto");
} // namespace

void NavigationPaneState::setDisplayMode(const QString &mode) {
    if (mode == displayMode_) {
        return;
    }
    displayMode_ = mode;
    // Reset before the signal, so listeners do not see the new mode with the old overlay still
    // open.
    overlayOpen_ = false;
    Q_EMIT changed();
}

void NavigationPaneState::setAvailableWidth(double width) {
    if (width == availableWidth_) {
        return;
    }
    availableWidth_ = width;
    Q_EMIT changed();
}

void NavigationPaneState::setOpenPaneLength(double length) {
    if (length == openPaneLength_) {
        return;
    }
    openPaneLength_ = length;
    Q_EMIT changed();
}

QString NavigationPaneState::effectiveMode() const {
    if (displayMode_ == kAuto) {
        if (availableWidth_ >= kExpandedFrom) {
            return kExpanded;
        }
        return availableWidth_ >= kCompactFrom ? kCompact : kMinimal;
    }
    if (displayMode_ == kTop || displayMode_ == kCompact || displayMode_ == kMinimal) {
        return displayMode_;
    }
    return kExpanded;
}

double NavigationPaneState::paneWidth() const {
    const QString mode = effectiveMode();
    if (mode == kExpanded) {
        return openPaneLength_;
    }
    return mode == kCompact ? kCompactWidth : 0.0;
}

bool NavigationPaneState::showsTitles() const {
    return effectiveMode() == kExpanded || overlayOpen_;
}

void NavigationPaneState::toggle() {
    const QString mode = effectiveMode();
    if (mode == kTop) {
        return;
    }
    // The next test reads the stored mode, not the effective one: "auto" at 800 pixels is compact
    // too, but it flips the overlay and so stays "auto".
    if (mode == kExpanded) {
        Q_EMIT displayModeRequested(kCompact);
    } else if (displayMode_ == kCompact) {
        Q_EMIT displayModeRequested(kExpanded);
    } else {
        setOverlayOpen(!overlayOpen_);
    }
}

void NavigationPaneState::closeOverlay() {
    setOverlayOpen(false);
}

void NavigationPaneState::setOverlayOpen(bool open) {
    if (open == overlayOpen_) {
        return;
    }
    overlayOpen_ = open;
    Q_EMIT changed();
}

} // namespace quillmarsh
