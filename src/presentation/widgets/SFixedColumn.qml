import QtQuick

// A box exactly as wide as its width, holding its child.
Item {
    id: box

    property real fixedWidth: 0
    default property alias content: holder.data

    width: fixedWidth
    implicitWidth: fixedWidth
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        width: box.fixedWidth
        height: box.height
        clip: true
    }
}
