#pragma once

#include "services/cli/cli_ipc_messages.h"

#include <qcoro/qcorotask.h>

// The "feedback.*" requests of the command line, answered over the report API on the shared
// cloud client (a state error when the client is not set up yet).
namespace quillmarsh::cli_feedback {

using Json = cli_ipc::Json;

// "title" and "content" must be non-empty texts; the report is filed with type "feedback".
QCoro::Task<Json> submit(Json request);
// "page" (absent 1) and "limit" (absent 20).
QCoro::Task<Json> list(Json request);
// "id" of one of the user's reports, with its reply thread.
QCoro::Task<Json> show(Json request);

} // namespace quillmarsh::cli_feedback
