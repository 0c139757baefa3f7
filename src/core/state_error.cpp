/*
 * Builds the shown text anew on each call; message() itself keeps no prefix.
 */
#include "core/state_error.h"

namespace quillmarsh {

QString StateError::text() const {
    return QStringLiteral("Bad state: ") + message();
}

} // namespace quillmarsh
