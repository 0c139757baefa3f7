import QtQuick
import Quillmarsh

// The content of a kit button whose text follows a glyph, both in the button's text colour:
// contentItem: GlyphButtonContent { button: saveButton; glyph: "save" }.
Row {
    id: content

    required property GradientButton button
    required property string glyph

    spacing: 6

    Icon {
        anchors.verticalCenter: parent.verticalCenter
        glyph: content.glyph
        size: 14
        color: content.button.look.text
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: content.button.text
        font.pixelSize: 12
        font.weight: Font.Medium
        color: content.button.look.text
    }
}
