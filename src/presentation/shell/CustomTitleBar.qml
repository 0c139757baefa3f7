import QtQuick
import QtQuick.Layouts
import Quillmarsh

// The window's own title bar: logo, title and slogan in a drag area that moves the window, then
// the power, minimise, maximise and close buttons. Power ends the program through the engine's
// quit (the event loop ends, settings are written); close only puts the window away (hidden to
// the tray, or minimised on a desktop without one).
Rectangle {
    id: bar

    property url logoSource: "qrc:/assets/images/24.png"

    implicitHeight: 32
    color: Theme.titleBarBackground

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The product's image; its glyph when the image cannot be loaded.
        Item {
            Layout.leftMargin: 8
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20

            Image {
                id: logo

                objectName: "titleBarLogo"
                anchors.fill: parent
                source: bar.logoSource
                sourceSize: Qt.size(40, 40)
                smooth: true
            }
            Icon {
                objectName: "titleBarLogoGlyph"
                anchors.fill: parent
                visible: logo.status !== Image.Ready
                glyph: "logo"
                size: 20
                color: Theme.accentText
            }
        }

        Item {
            objectName: "titleBarDragArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 8

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Repeater {
                    model: [L10n.t("appTitle"), L10n.t("appSlogan")]

                    Text {
                        required property string modelData

                        text: modelData
                        color: Theme.captionColor
                        font.pixelSize: 12
                        font.weight: 500
                    }
                }
            }

            DragHandler {
                target: null
                onActiveChanged: {
                    if (active)
                        bar.Window.window.startSystemMove()
                }
            }
        }

        WindowButton {
            objectName: "windowPower"
            glyph: "power"
            danger: true
            Accessible.name: "power"
            onClicked: Qt.quit()
        }

        WindowButton {
            objectName: "windowMinimize"
            glyph: "minimize"
            Accessible.name: "minimize"
            onClicked: bar.Window.window.showMinimized()
        }

        WindowButton {
            objectName: "windowMaximize"
            glyph: "maximize"
            Accessible.name: "maximize"
            onClicked: {
                const window = bar.Window.window
                if (window.visibility === Window.Maximized)
                    window.showNormal()
                else
                    window.showMaximized()
            }
        }

        WindowButton {
            objectName: "windowClose"
            glyph: "close"
            danger: true
            Accessible.name: "close"
            onClicked: WindowPutAway.putAway(bar.Window.window)
        }
    }

    component WindowButton: Rectangle {
        id: button

        property string glyph
        property bool danger: false
        signal clicked()

        Layout.preferredWidth: 46
        Layout.fillHeight: true
        Accessible.role: Accessible.Button
        color: area.containsMouse ? (danger ? Theme.danger : Theme.subtleFill) : "transparent"

        Icon {
            anchors.centerIn: parent
            glyph: button.glyph
            size: 12
            color: area.containsMouse ? "white" : Theme.captionColor
        }

        MouseArea {
            id: area

            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
