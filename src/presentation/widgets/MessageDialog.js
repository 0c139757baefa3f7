.pragma library

// A message with one button: show(context, {title, content, confirmText, titleIcon}) resolves
// true once the button is pressed, undefined when the dialog is closed any other way.

const boxUrl = "qrc:/qt/qml/Quillmarsh/widgets/ConfirmDialogBox.qml"

function show(context, options) {
    return new Promise((resolve, reject) => {
        const component = Qt.createComponent(boxUrl)
        const dialog = component.createObject(context, {
            title: options.title,
            content: options.content,
            confirmText: options.confirmText,
            titleIcon: options.titleIcon === undefined ? "" : options.titleIcon
        })
        if (dialog === null) {
            reject(new Error(component.errorString()))
            return
        }
        dialog.confirmHandler = () => dialog.finish(true)
        dialog.finished.connect(resolve)
        dialog.open()
    })
}
