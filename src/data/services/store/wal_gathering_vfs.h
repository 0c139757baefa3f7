#pragma once

namespace quillmarsh::storage {

// The name of the file-system layer every connection of the store opens its file through: the
// system's own layer, except that the frames one transaction appends to the write-ahead log
// reach the file in one write, made when its commit frame is complete, instead of two writes per
// page. The same bytes are written before the commit can become visible (a reader only sees
// frames up to a commit the log's index names, which is written after the commit frame), and a
// failed write fails the commit as before. Registered at the first call.
const char *walGatheringVfsName();

} // namespace quillmarsh::storage
