import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// A cell of a rule row: an optional status glyph and one line of text with a tooltip; while
// the pointer is over it an edit glyph follows the text.
Item {
    id: cell

    property string glyph
    property color glyphColor: Theme.accentText
    property string glyphTip
    property string text
    property color textColor: Theme.textPrimary
    property string tip
    signal editChosen

    Accessible.role: Accessible.Cell
    Accessible.name: text

    HoverHandler { id: hover }

    RowLayout {
        anchors.fill: parent
        spacing: 6

        Icon {
            visible: cell.glyph.length > 0
            glyph: cell.glyph
            size: 16
            color: cell.glyphColor
            ToolTip.text: cell.glyphTip
            ToolTip.visible: glyphHover.hovered && cell.glyphTip.length > 0
            HoverHandler { id: glyphHover }
        }
        Text {
            Layout.fillWidth: true
            text: cell.text
            // A name or description the user typed: never read as markup.
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.bodySize
            color: cell.textColor
            ToolTip.text: cell.tip
            ToolTip.visible: hover.hovered && cell.tip.length > 0 && !glyphHover.hovered
            ToolTip.delay: 500
        }
        WorkspaceIconButton {
            objectName: cell.objectName + "Edit"
            visible: hover.hovered
            glyph: "edit"
            tip: L10n.t("editRule")
            onClicked: cell.editChosen()
        }
    }
}
