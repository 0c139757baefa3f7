#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace quillmarsh {

// What the action step knows of the action types: the ones it offers, their label and
// description keys and icons, and which entry ends the chain as the executor decides it.
namespace rule_action_catalog {

// The eight types the type list offers, in its order.
QStringList offeredTypes();
// The label key of an offered type ("actTypeMove"); empty for any other type.
QString labelKey(const QString &type);
QString descriptionKey(const QString &type);
// The symbol the type list shows before the label.
QString symbol(const QString &type);
// The glyph name of a card's icon; "bolt" for a type the list does not offer.
QString actionIcon(const QString &type);
// Whether a successful run of the entry ends the chain (a move, a delete, an unzip that deletes
// its archive), as the executor decides it for the mapped step.
bool endsChain(const QVariantMap &entry);
// The position of the first entry that ends the chain, or -1.
int firstTerminalIndex(const QVariantList &entries);

} // namespace rule_action_catalog

} // namespace quillmarsh
