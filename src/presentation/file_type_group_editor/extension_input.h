#pragma once

#include <QString>
#include <QStringList>

// What the protection wizard and the file type group editor share about typed extensions.
namespace quillmarsh::extension_input {

// The input split at runs of commas (ASCII or full-width) and white space, each piece lower-cased
// and given a leading dot; order kept, repeats kept.
QStringList parse(const QString &input);

// The candidates not yet in the list, each once, in their order.
QStringList newEntries(const QStringList &list, const QStringList &candidates);

} // namespace quillmarsh::extension_input
