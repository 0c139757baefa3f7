#pragma once

#include <QString>

namespace quillmarsh::platform {

// The folder of the library or program file that holds the code at this address (give the
// address of a function of the caller's own file); empty when the system cannot tell. A library
// finds the modules it loads beside itself with it.
QString folderOfCodeAt(const void *address);

} // namespace quillmarsh::platform
