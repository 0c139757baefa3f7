#pragma once

#include "services/cli/cli_options.h"

#include <QString>

#include <optional>

namespace quillmarsh {

// Options of one command line that cannot all be honoured (one would silently win) or that the
// grammar would misread (a name holding "="): the message naming them, or none.
std::optional<QString> conflictingOptions(const CliOptions &options);

} // namespace quillmarsh
