import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// A message bar of a severity ("info", "success", "warning", "error"). show() makes it appear
// with a text; it hides itself after duration milliseconds (0 keeps it until closed).
Rectangle {
    id: bar

    property string title
    property string content
    property string severity: "info"
    property bool closable: true
    property int duration: 3000

    signal closed

    function show(text, kind) {
        content = text
        severity = kind === undefined ? "info" : kind
        visible = true
        if (duration > 0)
            hideTimer.restart()
    }

    function close() {
        hideTimer.stop()
        visible = false
        closed()
    }

    implicitWidth: row.implicitWidth + 24
    implicitHeight: Math.max(48, row.implicitHeight + 16)
    radius: 4
    color: Theme.severityBackgrounds[severity]
    border.color: Theme.divider
    border.width: 1
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title.length > 0 ? title + " " + content : content

    Timer {
        id: hideTimer
        interval: bar.duration
        onTriggered: bar.close()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 10

        Icon {
            glyph: bar.severity
            size: 18
            color: Theme.severityColors[bar.severity]
        }
        Text {
            visible: bar.title.length > 0
            text: bar.title
            font.pixelSize: Theme.bodySize
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: bar.content
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySize
            color: Theme.textPrimary
        }
        ToolButton {
            objectName: bar.objectName + "Close"
            visible: bar.closable
            Accessible.name: "close"
            contentItem: Icon {
                glyph: "close"
                size: 14
                color: Theme.textSecondary
            }
            onClicked: bar.close()
        }
    }
}
