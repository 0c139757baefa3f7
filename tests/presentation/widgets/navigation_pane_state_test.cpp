/*
 * Checks how a navigation pane derives its layout from a display mode and the available width, and
 * what its toggle does. Between expanded and compact the toggle merely emits displayModeRequested,
 * and the owner answers with setDisplayMode; in minimal mode it opens an overlay that the pane
 * keeps itself.
 */
#include "presentation/widgets/navigation_pane_state.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

TEST(NavigationPaneState, EachModeLaysOutItsPane) {
    // The auto rows sit on both sides of each limit: expanded from 1008, compact from 641 to 1007,
    // minimal at 640. A mode named outright ignores the width, as expanded at 800 shows.
    const struct {
        const char *mode;
        double width;
        const char *effective;
        double paneWidth;
        bool titles;
    } cases[] = {
        {"expanded", 800, "expanded", 200, true},  {"compact", 1500, "compact", 48, false},
        {"minimal", 1500, "minimal", 0, false},    {"top", 1500, "top", 0, false},
        {"auto", 1008, "expanded", 200, true},     {"auto", 1007, "compact", 48, false},
        {"auto", 641, "compact", 48, false},       {"auto", 640, "minimal", 0, false},
        {"sideways", 1500, "expanded", 200, true},
    };
    for (const auto &c : cases) {
        NavigationPaneState pane;
        pane.setOpenPaneLength(200);
        pane.setDisplayMode(c.mode);
        pane.setAvailableWidth(c.width);
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.width);
        EXPECT_EQ(pane.effectiveMode(), c.effective);
        EXPECT_EQ(pane.paneWidth(), c.paneWidth);
        EXPECT_EQ(pane.showsTitles(), c.titles);
    }
}

TEST(NavigationPaneState, TheToggleSwitchesExpandedAndCompactThroughTheOwner) {
    NavigationPaneState pane;
    pane.setAvailableWidth(1500);
    QSignalSpy requested(&pane, &NavigationPaneState::displayModeRequested);
    pane.setDisplayMode("expanded");
    pane.toggle();
    pane.setDisplayMode("compact");
    pane.toggle();
    // Auto at a width of 1500 is laid out expanded, so the toggle asks for compact.
    pane.setDisplayMode("auto");
    pane.toggle();
    ASSERT_EQ(requested.count(), 3);
    EXPECT_EQ(requested[0][0].toString(), "compact");
    EXPECT_EQ(requested[1][0].toString(), "expanded");
    EXPECT_EQ(requested[2][0].toString(), "compact");
    // The view never changes its own mode.
    EXPECT_EQ(pane.displayMode(), "auto");
}

TEST(NavigationPaneState, InMinimalModeTheToggleOpensThePaneOverTheContent) {
    for (const auto &[mode, width] : {std::pair{"minimal", 1500.0}, std::pair{"auto", 700.0}}) {
        NavigationPaneState pane;
        pane.setDisplayMode(mode);
        pane.setAvailableWidth(width);
        QSignalSpy requested(&pane, &NavigationPaneState::displayModeRequested);
        pane.toggle();
        EXPECT_TRUE(pane.overlayOpen()) << mode;
        EXPECT_TRUE(pane.showsTitles());
        pane.closeOverlay();
        EXPECT_FALSE(pane.overlayOpen());
        // The overlay is the pane's own state, so the owner is asked for nothing.
        EXPECT_EQ(requested.count(), 0);
    }
    // Top has a pane width of 0 just as minimal does, but its toggle opens nothing.
    NavigationPaneState top;
    top.setDisplayMode("top");
    top.toggle();
    EXPECT_FALSE(top.overlayOpen());
}

} // namespace
