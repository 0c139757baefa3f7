#pragma once

#include "core/error_text.h"

namespace quillmarsh {

// The settings file could not be written.
class SettingsStoreError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
};

} // namespace quillmarsh
