import QtQuick
import Quillmarsh

// A confirmation dialog as it opens over a page: the danger style with a title glyph, or the
// stateful one after its content switched the confirm button to the danger look.
GalleryRoot {
    id: root

    required property bool stateful

    Text {
        padding: 24
        text: L10n.t("appTitle")
        font.pixelSize: Theme.titleSize
        color: Theme.textPrimary
    }

    Component {
        id: statefulContent

        Text {
            text: L10n.t("shareCopied")
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySize
            color: Theme.bodyColor
        }
    }

    // Opens once the gallery stands in its window.
    Timer {
        running: true
        interval: 0
        onTriggered: root.openDialog()
    }

    function openDialog() {
        if (stateful) {
            ConfirmDialog.showStateful(root, {
                title: L10n.t("tempStorage"),
                titleIcon: "package",
                cancelText: L10n.t("cancel"),
                confirmText: L10n.t("confirm"),
                content: (redraw, setState) => {
                    setState({confirmText: L10n.t("delete"), confirmStyle: "danger"})
                    return statefulContent
                }
            })
        } else {
            ConfirmDialog.show(root, {
                title: L10n.t("operationFailed"),
                content: L10n.t("updateDownloadFailed"),
                confirmText: L10n.t("delete"),
                confirmStyle: "danger",
                titleIcon: "warning"
            })
        }
    }
}
