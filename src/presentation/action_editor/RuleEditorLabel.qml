import QtQuick
import Quillmarsh

// The section label of the rule editors.
Text {
    font.pixelSize: Theme.captionSize
    font.weight: Font.DemiBold
    color: Theme.textPrimary
}
