#include "presentation/announcements/announcement_markdown.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillmarsh {

namespace {

constexpr int kParagraphSize = 15;
constexpr int kQuoteSize = 14;
constexpr double kLineHeightPercent = 160;
// Invisible and of no width: a run of it ends a block without a mark on the card.
constexpr char16_t kWordJoiner = 0x2060;

int headingSize(int level) {
    switch (level) {
    case 1:
        return 20;
    case 2:
        return 18;
    case 3:
        return 16;
    default:
        return kParagraphSize;
    }
}

QColor codeBackground(bool dark) {
    return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 13);
}

void setPixelSize(QTextCharFormat &format, int size) {
    format.setProperty(QTextFormat::FontPixelSize, size);
}

// The size, weight, slant and colour of the characters of one block.
QTextCharFormat blockCharacters(const QTextBlock &block, const AnnouncementTextColors &colors) {
    QTextCharFormat format;
    const int heading = block.blockFormat().headingLevel();
    const bool quote = block.blockFormat().hasProperty(QTextFormat::BlockQuoteLevel) &&
                       block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0;
    if (heading > 0) {
        setPixelSize(format, headingSize(heading));
        format.setFontWeight(QFont::Bold);
    } else if (quote) {
        setPixelSize(format, kQuoteSize);
        format.setFontItalic(true);
        format.setForeground(colors.secondaryText);
    } else {
        setPixelSize(format, kParagraphSize);
        format.setForeground(colors.text);
    }
    return format;
}

void styleBlock(QTextDocument &document, const QTextBlock &block, const AnnouncementTextColors &colors) {
    QTextCursor cursor(&document);
    cursor.setPosition(block.position());
    QTextBlockFormat blockFormat = block.blockFormat();
    if (blockFormat.headingLevel() == 0) {
        blockFormat.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(blockFormat);
    }
    const QTextCharFormat characters = blockCharacters(block, colors);
    const QString monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment piece = fragment.fragment();
        // The reader's relative heading size would win over the page's pixel size.
        QTextCharFormat format = piece.charFormat();
        format.clearProperty(QTextFormat::FontSizeAdjustment);
        format.merge(characters);
        if (piece.charFormat().isAnchor()) {
            format.setForeground(colors.link);
        }
        if (piece.charFormat().fontFixedPitch()) {
            format.setFontFamilies({monospace});
            format.setBackground(codeBackground(colors.dark));
        }
        cursor.setPosition(piece.position());
        cursor.setPosition(piece.position() + piece.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

// Qt Quick draws a list item's marker in the colour of the run drawn just before it, the end of the
// block above: a block ending in a link would hand the next item's bullet the link colour. So a
// block that a list item follows ends in an invisible run, of its own size, in the colour of that
// item's text.
void endInTheColourOfTheNextMarker(QTextDocument &document, const QTextBlock &block,
                                   const AnnouncementTextColors &colors) {
    const QTextBlock next = block.next();
    if (!next.isValid() || !next.textList()) {
        return;
    }
    QTextCursor cursor(&document);
    cursor.setPosition(block.position() + block.length() - 1);
    QTextCharFormat run = blockCharacters(block, colors);
    run.setForeground(blockCharacters(next, colors).foreground());
    cursor.insertText(QString(QChar(kWordJoiner)), run);
}

} // namespace

QString announcementHtml(const QString &markdown, const AnnouncementTextColors &colors) {
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                 QTextDocument::MarkdownNoHTML));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        styleBlock(document, block, colors);
        endInTheColourOfTheNextMarker(document, block, colors);
    }
    return document.toHtml();
}

} // namespace quillmarsh
