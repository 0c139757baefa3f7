import QtQuick
import Quillmarsh

// The program's primary button: a GradientButton with 20 pixels of space at the sides and 10
// above and below the content.
GradientButton {
    leftPadding: 20
    rightPadding: 20
    topPadding: 10
    bottomPadding: 10
}
