#pragma once

#include <QStringList>

class QQuickItem;

namespace quillmarsh::test {

// The kit's own texts under the item (its popups included when it is the window's content item)
// that do not fit: elided, or wider than their item. Texts carrying user data are drawn as
// plain text and are left out, as are texts no one can see.
QStringList textsThatDoNotFit(QQuickItem *top);

} // namespace quillmarsh::test
