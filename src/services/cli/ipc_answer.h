#pragma once

#include "services/cli/cli_ipc_messages.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace quillmarsh {

// An answer of the window process as the command line handles it: the text as it came, which
// is printed unchanged, and the little the command line reads from it. The window writes its
// answers compact, so the text is the one line a script reads.
struct IpcAnswer {
    QByteArray text;
    // The top-level "ok" when it is a boolean.
    std::optional<bool> ok;
    // Items of a batch answer refused with "Err_PolicyDenied".
    qint64 policyDeniedItems = 0;

    // An answer made on this side: a transport error, or what a command prints itself.
    static IpcAnswer of(const cli_ipc::Json &answer);
    // The received text when it is exactly one JSON object within the bounded reader's limits
    // (JSON white space around it is dropped); none otherwise. Read in one pass, without a tree.
    static std::optional<IpcAnswer> read(QByteArray text);
};

} // namespace quillmarsh
