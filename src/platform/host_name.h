#pragma once

#include <QString>

namespace quillmarsh::platform {

// The computer's host name as the system reports it.
QString hostName();

} // namespace quillmarsh::platform
