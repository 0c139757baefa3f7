.pragma library

// Confirmation dialogs as promises.
//
// show(context, {title, content, confirmText, cancelText, confirmStyle, maxWidth, titleIcon,
// titleIconColor})
// resolves true (confirm), false (cancel) or undefined (closed any other way); it always has
// both buttons, the cancel one reading "取消" unless cancelText is given. content is a text or
// a Component; confirmStyle is "normal" or "danger"; the title glyph is drawn in the accent colour
// unless titleIconColor is given.
//
// inform(context, {title, content, confirmText, confirmStyle, maxWidth, titleIcon, titleIconColor}) is the same
// dialog with the confirm button alone: a message the user acknowledges.
//
// showStateful(context, {title, titleIcon, titleIconColor, cancelText, confirmText, content}) resolves "confirm"
// or undefined; content(redraw, setState) gives the Component to show, redraw() builds it again
// and setState({confirmText, confirmStyle}) replaces the confirm button's text and style.

const boxUrl = "qrc:/qt/qml/Quillmarsh/widgets/ConfirmDialogBox.qml"

function given(value, fallback) {
    return value === undefined ? fallback : value
}

// answers.confirm is what the confirm button resolves; answers.cancel, when the key is present,
// what the cancel button resolves. Without it the dialog has no cancel button.
function open(context, properties, answers, prepare) {
    return new Promise((resolve, reject) => {
        const component = Qt.createComponent(boxUrl)
        const dialog = component.createObject(context, properties)
        if (dialog === null) {
            reject(new Error(component.errorString()))
            return
        }
        if (prepare)
            prepare(dialog)
        dialog.confirmHandler = () => dialog.finish(answers.confirm)
        if ("cancel" in answers)
            dialog.cancelHandler = () => dialog.finish(answers.cancel)
        dialog.finished.connect(resolve)
        dialog.open()
    })
}

// The title glyph's colour only when the caller names one: the box's own default stays otherwise.
function withTitleIconColor(properties, options) {
    if (options.titleIconColor !== undefined)
        properties.titleIconColor = options.titleIconColor
    return properties
}

function boxProperties(options) {
    return withTitleIconColor({
        title: options.title,
        content: options.content,
        confirmText: options.confirmText,
        cancelText: given(options.cancelText, null),
        confirmStyle: given(options.confirmStyle, "normal"),
        maxWidth: given(options.maxWidth, 420),
        titleIcon: given(options.titleIcon, "")
    }, options)
}

function show(context, options) {
    return open(context, boxProperties(options), {confirm: true, cancel: false})
}

function inform(context, options) {
    return open(context, boxProperties(options), {confirm: true})
}

function showStateful(context, options) {
    const setState = dialog => state => {
        dialog.confirmText = state.confirmText
        dialog.confirmStyle = state.confirmStyle
    }
    return open(context, withTitleIconColor({
        title: options.title,
        titleIcon: options.titleIcon,
        cancelText: options.cancelText,
        confirmText: options.confirmText
    }, options), {confirm: "confirm", cancel: undefined}, dialog => {
        dialog.content = options.content(() => dialog.redraw(), setState(dialog))
    })
}
