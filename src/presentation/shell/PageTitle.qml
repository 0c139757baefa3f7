import QtQuick
import Quillmarsh

// The stand-in of a page that is not built yet: its title.
Text {
    color: Theme.textPrimary
    font.pixelSize: Theme.titleSize
    padding: 24
}
