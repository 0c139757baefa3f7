import QtQuick
import QtQuick.Controls
import Quillmarsh

// A list of a filter flyout: shows its prompt until an entry is chosen; choosing an entry
// reports its value at once.
ComboBox {
    id: box

    property string promptKey
    property var choices: []

    signal chosen(string value)

    implicitWidth: 200
    currentIndex: -1
    model: choices.map(choice => L10n.t(choice.key))
    displayText: currentIndex < 0 ? L10n.t(promptKey) : currentText
    Accessible.name: displayText
    onActivated: index => chosen(choices[index].value)
}
