#pragma once

#include "core/error_text.h"

namespace quillmarsh {

// An object was used before it was set up (for example AppInfo before AppInfo::init).
class StateError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
    // Shown as "Bad state: " + message.
    QString text() const override;
};

} // namespace quillmarsh
