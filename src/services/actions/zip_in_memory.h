#pragma once

#include "platform/zip_reader.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace quillmarsh {

// The in-memory road of the unzip step, for zip archives up to its in-memory limit. Both run on
// the thread pool and raise ActionError.

// Reads the whole archive of the given length and judges it against the compression-ratio and
// size limits before anything is written.
std::shared_ptr<platform::ZipReader> readCheckedZip(const QString &archive, int64_t length);

// Unpacks the archive into the staging folder within the byte budget of an archive of that
// length, leaving out links and unsafe names; answers how many entries were left out.
int unpackZip(const platform::ZipReader &reader, const QString &staging, int64_t length);

} // namespace quillmarsh
