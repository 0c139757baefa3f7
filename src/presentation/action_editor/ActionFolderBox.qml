import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// A folder text box of the action editors, with its folder picker and the row of recent
// folders (absent while there are none).
ColumnLayout {
    id: root

    required property RuleActionStepState step
    required property string box
    property string placeholderKey: "actSelectFolder"

    spacing: 6

    Component.onCompleted: step.loadRecentPaths()

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        TextField {
            objectName: root.box + "Field"
            Layout.fillWidth: true
            placeholderText: L10n.t(root.placeholderKey)
            Accessible.name: placeholderText
            text: root.step.editParams, root.step.persistentText(root.box)
            onTextEdited: root.step.editPersistentText(root.box, text)
        }
        ToolButton {
            objectName: root.box + "Browse"
            Accessible.name: L10n.t("pathExcludeBrowse")
            contentItem: Icon { glyph: "folderOpen"; color: Theme.accentText }
            onClicked: folderPicker.pick()
        }
    }
    RowLayout {
        visible: root.step.recentPaths.length > 0
        spacing: 4
        Icon { glyph: "history"; size: 14; color: Theme.textSecondary }
        Text { text: L10n.t("actRecentDirs"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
    }
    Flow {
        visible: root.step.recentPaths.length > 0
        Layout.fillWidth: true
        spacing: 4
        Repeater {
            model: root.step.recentPaths
            RuleEditorChip {
                required property string modelData
                required property int index
                objectName: root.box + "Recent" + index
                text: root.step.pathLabel(modelData)
                tip: modelData
                chosen: root.step.editParams, root.step.persistentText(root.box) === modelData
                onClicked: root.step.pickRecentPath(root.box, modelData)
            }
        }
    }
    PathPicker {
        id: folderPicker
        objectName: root.box + "Picker"
        title: L10n.t("actSelectFolder")
        startFolder: root.step.editParams, root.step.persistentText(root.box)
        onPicked: paths => root.step.folderPicked(root.box, paths[0])
    }
}
