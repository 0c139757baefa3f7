/*
 * Keeps the read-only and hidden modes of one attributes text for the panel. A text given from
 * outside is parsed into the two modes; a change in the panel goes the other way, composing a new
 * text from both modes and reporting it.
 */
#include "presentation/action_editor/file_attributes_action_panel_state.h"

#include "presentation/editor_parts/attribute_value_text.h"

namespace quillmarsh {

namespace {

const QString kIgnore = QStringLiteral("ignore");
const QString kReadOnly = QStringLiteral("readOnly");

// A missing attribute and "ignore" both become the empty text, while any other mode passes
// unchanged.
QString actionMode(const std::optional<QString> &text) {
    return text && *text != kIgnore ? *text : QString();
}

QString written(const QString &mode) {
    return mode.isEmpty() ? kIgnore : mode;
}

} // namespace

FileAttributesActionPanelState::FileAttributesActionPanelState(QObject *parent) : QObject(parent) {}

void FileAttributesActionPanelState::setValue(const QString &value) {
    if (value_.give(value)) {
        parseValue();
    }
}

void FileAttributesActionPanelState::parseValue() {
    readOnlyMode_ = actionMode(attribute_value_text::read(value_.text(), kReadOnly));
    hiddenMode_ = actionMode(attribute_value_text::read(value_.text(), QStringLiteral("hidden")));
    Q_EMIT modesChanged();
}

void FileAttributesActionPanelState::setChecked(const QString &attribute, bool checked) {
    setMode(attribute, checked ? QStringLiteral("remove") : QString());
}

// Every name other than "readOnly" addresses the hidden mode.
void FileAttributesActionPanelState::setMode(const QString &attribute, const QString &mode) {
    (attribute == kReadOnly ? readOnlyMode_ : hiddenMode_) = mode;
    updateValue();
}

// The reported value is the panel's own: handed back, it is not read again.
void FileAttributesActionPanelState::updateValue() {
    // The text is stored before the signals go out, so a listener that reads value() gets the new
    // one.
    value_.keep(attribute_value_text::write(written(readOnlyMode_), written(hiddenMode_)));
    Q_EMIT modesChanged();
    Q_EMIT valueReported(value_.text());
}

} // namespace quillmarsh
