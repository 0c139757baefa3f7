import QtQuick
import Quillmarsh

// A glyph of the icon font by its meaning: Icon { glyph: "home" }.
Text {
    property string glyph
    property real size: 16

    text: Glyphs.of(glyph)
    font.family: Glyphs.fontFamily
    font.pixelSize: size
    color: Theme.textPrimary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
