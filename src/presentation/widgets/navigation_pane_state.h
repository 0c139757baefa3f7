#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// How the navigation view lays out its pane for a display mode ("top", "expanded", "compact",
// "minimal", "auto") and the width it has. "auto" is expanded from 1008 pixels, compact from
// 641, minimal below. The toggle button switches an expanded pane to compact and a compact one
// back (a change of display mode that the view reports through displayModeRequested, for the
// owner to store); in minimal mode, and where "auto" chose compact or minimal, it opens and
// closes the pane over the content instead.
class NavigationPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString displayMode READ displayMode WRITE setDisplayMode NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(double openPaneLength READ openPaneLength WRITE setOpenPaneLength NOTIFY changed)
    Q_PROPERTY(QString effectiveMode READ effectiveMode NOTIFY changed)
    Q_PROPERTY(double paneWidth READ paneWidth NOTIFY changed)
    Q_PROPERTY(bool showsTitles READ showsTitles NOTIFY changed)
    Q_PROPERTY(bool overlayOpen READ overlayOpen NOTIFY changed)

public:
    static constexpr double kCompactWidth = 48.0;
    static constexpr double kExpandedFrom = 1008.0;
    static constexpr double kCompactFrom = 641.0;

    explicit NavigationPaneState(QObject *parent = nullptr) : QObject(parent) {}

    QString displayMode() const { return displayMode_; }
    void setDisplayMode(const QString &mode);
    double availableWidth() const { return availableWidth_; }
    void setAvailableWidth(double width);
    double openPaneLength() const { return openPaneLength_; }
    void setOpenPaneLength(double length);

    // The mode in use: the display mode with "auto" resolved by the width; an unknown mode
    // counts as "expanded".
    QString effectiveMode() const;
    // The width the pane takes beside the content: the open length when expanded, the
    // compact width when compact, none at the top or when minimal.
    double paneWidth() const;
    // Whether the side pane shows the items' titles (expanded, or open over the content).
    bool showsTitles() const;
    bool overlayOpen() const { return overlayOpen_; }

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void closeOverlay();

Q_SIGNALS:
    void changed();
    void displayModeRequested(const QString &mode);

private:
    void setOverlayOpen(bool open);

    QString displayMode_ = QStringLiteral("expanded");
    double availableWidth_ = 0.0;
    double openPaneLength_ = 180.0;
    bool overlayOpen_ = false;
};

} // namespace quillmarsh
