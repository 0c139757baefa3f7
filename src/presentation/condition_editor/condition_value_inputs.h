#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace quillmarsh {

// What the condition editor offers for each condition type: the type list, the operators and
// the default one, the size presets, the built-in extension groups, and how typed or stored
// extension lists read as words.
namespace condition_value_inputs {

// {"type", "labelKey", "icon", "descKey"} in the list's order.
QVariantList conditionTypes();
// The list's word for a type word a stored tree may use instead ("content", "path",
// "fileAttributesCheck", "attr"); any other word as it stands.
QString typeWord(const QString &type);
// The emoji of a type; empty for a word outside the list.
QString typeIcon(const QString &type);
// The label key of a type, read through typeWord; empty outside the list.
QString typeLabelKey(const QString &type);
// What a leaf's row names it by: its own label when it holds a text, else its type's label key,
// else "condition". A tree written by hand or by the command line may carry no label.
QString rowLabelKey(const QVariantMap &node);
QStringList operatorsFor(const QString &type);
QString defaultOperatorFor(const QString &type);
// The description key of an operator; empty without one.
QString operatorDescriptionKey(const QString &op);
// Maps {"display", "value"}; "display" is a text key for the first two, the text itself after.
QVariantList presetsFor(const QString &type);
// {"labelKey", "words"} of the six built-in groups.
QVariantList builtInExtensionGroups();

// A stored group entry or a value part as a picker word: every "." removed.
QString extensionWord(const QString &entry);
// The words of a stored "ext" value (".jpg,.png"): trimmed, without dots, each once, in order.
QStringList wordsOfValue(const QString &value);
// Typed extensions: split at runs of commas and blanks, lower-cased, without dots, 1 to 10
// characters, each once, in order.
QStringList parseTypedExtensions(const QString &text);
// The words as an "ext" value: ".jpg,.png".
QString valueOfWords(const QStringList &words);

// Whether a keyword value holds one keyword after an "[ALL]" mark is set aside.
bool hasKeyword(const QString &value);

} // namespace condition_value_inputs

} // namespace quillmarsh
