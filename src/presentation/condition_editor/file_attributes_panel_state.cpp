/*
 * Keeps two three-way attribute states in step with their text value. Incoming text is parsed into
 * the states, while a user's change sets one state, rewrites the whole value from both and reports
 * it.
 */
#include "presentation/condition_editor/file_attributes_panel_state.h"

#include "presentation/editor_parts/attribute_value_text.h"

namespace quillmarsh {

namespace {

const QString kIgnore = QStringLiteral("ignore");
const QString kReadOnly = QStringLiteral("readOnly");

// "ignore" stays, "true" in any letter case requires, anything else (or no key) refuses.
QString conditionState(const std::optional<QString> &text) {
    // This match is exact, so "Ignore" counts as neither word and ends up as "false".
    if (text == kIgnore) {
        return kIgnore;
    }
    const bool required = text && text->compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return required ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

FileAttributesPanelState::FileAttributesPanelState(QObject *parent) : QObject(parent) {}

void FileAttributesPanelState::setValue(const QString &value) {
    if (value_.give(value)) {
        parseValue();
    }
}

void FileAttributesPanelState::parseValue() {
    // An empty value ignores both attributes, whereas a non-empty value that lacks a key makes
    // that attribute "false".
    if (value_.text().isEmpty()) {
        readOnly_ = kIgnore;
        hidden_ = kIgnore;
    } else {
        readOnly_ = conditionState(attribute_value_text::read(value_.text(), kReadOnly));
        hidden_ = conditionState(attribute_value_text::read(value_.text(), QStringLiteral("hidden")));
    }
    Q_EMIT statesChanged();
}

void FileAttributesPanelState::setChecked(const QString &attribute, bool checked) {
    setState(attribute, checked ? QStringLiteral("false") : kIgnore);
}

void FileAttributesPanelState::setRequired(const QString &attribute, bool required) {
    setState(attribute, required ? QStringLiteral("true") : QStringLiteral("false"));
}

// Any name other than "readOnly" changes the hidden state.
void FileAttributesPanelState::setState(const QString &attribute, const QString &state) {
    (attribute == kReadOnly ? readOnly_ : hidden_) = state;
    updateValue();
}

// The reported value is the panel's own: handed back, it is not read again.
void FileAttributesPanelState::updateValue() {
    // The new text is stored before the signals go out, so a handler that reads value already sees
    // it.
    value_.keep(attribute_value_text::write(readOnly_, hidden_));
    Q_EMIT statesChanged();
    Q_EMIT valueReported(value_.text());
}

} // namespace quillmarsh
