#pragma once

#include <QColor>
#include <QString>

namespace quillmarsh {

// The colours an announcement card is drawn in.
struct AnnouncementTextColors {
    QColor text;
    QColor secondaryText;
    // Links wherever they stand: Qt's own link colour, a pure blue, reads poorly on the dark ground.
    QColor link;
    bool dark = false;
};

// An announcement's Markdown as rich text in the card's styles: headings 20, 18 and 16 bold,
// paragraphs 15 with a line height of 1.6, inline code in the monospace family on a faint
// ground, block quotes 14, italic, in the secondary colour, links in the link colour, each list
// item's marker in the colour of its own text. Raw HTML in the Markdown is shown as text, never
// interpreted.
QString announcementHtml(const QString &markdown, const AnnouncementTextColors &colors);

} // namespace quillmarsh
