/*
 * Checks the icon table against the bundled icon font: each listed meaning must have a code point,
 * a character the font supports, and text that begins with that code point, while an unknown
 * meaning gives empty text.
 */
#include "presentation/widgets/glyph_table.h"

#include <QRawFont>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

TEST(GlyphTable, EveryMeaningHasAGlyphInTheBundledFont) {
    const QRawFont font(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"), 16);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(GlyphTable::fontFamily(), font.familyName());
    for (const QString &meaning : GlyphTable::meanings()) {
        const auto code = GlyphTable::codePoint(meaning);
        ASSERT_TRUE(code.has_value()) << meaning.toStdString();
        EXPECT_TRUE(font.supportsCharacter(uint(*code))) << meaning.toStdString();
        EXPECT_EQ(GlyphTable::of(meaning).toUcs4().value(0), *code);
    }
    EXPECT_TRUE(GlyphTable::of("no such meaning").isEmpty());
}

} // namespace
