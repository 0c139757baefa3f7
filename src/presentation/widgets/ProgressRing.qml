import QtQuick
import Quillmarsh

// A ring that turns while work goes on (value below 0) or fills to a share between 0 and 1.
Item {
    id: ring

    property real value: -1
    property real strokeWidth: 4
    property color color: Theme.accentText
    property color trackColor: "transparent"

    implicitWidth: 32
    implicitHeight: 32
    Accessible.role: Accessible.ProgressBar
    Accessible.name: value < 0 ? "busy" : Math.round(value * 100) + "%"

    Canvas {
        id: canvas

        readonly property real sweep: ring.value < 0 ? 0.7 : Math.max(0, Math.min(1, ring.value))
        readonly property color stroke: ring.color
        readonly property color track: ring.trackColor

        anchors.fill: parent
        onSweepChanged: requestPaint()
        onStrokeChanged: requestPaint()
        onTrackChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            const radius = Math.min(width, height) / 2 - ring.strokeWidth / 2
            context.lineWidth = ring.strokeWidth
            context.lineCap = "round"
            context.strokeStyle = track
            context.beginPath()
            context.arc(width / 2, height / 2, radius, 0, 2 * Math.PI)
            context.stroke()
            context.strokeStyle = stroke
            context.beginPath()
            context.arc(width / 2, height / 2, radius, -Math.PI / 2, -Math.PI / 2 + sweep * 2 * Math.PI)
            context.stroke()
        }

        RotationAnimator on rotation {
            running: ring.value < 0 && ring.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
