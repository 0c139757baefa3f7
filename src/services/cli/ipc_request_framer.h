#pragma once

#include "services/cli/cli_ipc_messages.h"
#include "services/cli/json_completeness.h"

#include <QByteArray>

namespace quillmarsh {

// Cuts one connection's byte stream into requests. Bounded: a request must begin with "{"
// and may hold at most 1 MiB; bytes that are not UTF-8 are refused, except a tail cut inside
// a character, which waits for the rest. Each byte is scanned once however it is chunked.
class IpcRequestFramer {
public:
    static constexpr qsizetype kMaxRequestBytes = 1024 * 1024;

    struct Outcome {
        enum class Kind { waiting, request, rejected };
        Kind kind = Kind::waiting;
        // The request, or the answer that refuses the bytes.
        cli_ipc::Json message;
        // A refused stream that cannot get better: answer, then close the connection.
        bool close = false;
    };

    // Appends bytes read from the connection and answers what they make.
    Outcome add(const QByteArray &bytes);
    // End of stream: leftover bytes are parsed as they are, complete or not.
    Outcome finish();

private:
    Outcome parseBuffer();
    void reset();

    QByteArray buffer_;
    JsonCompletenessScanner scanner_;
    qsizetype utf8Checked_ = 0;
    bool startSeen_ = false;
};

} // namespace quillmarsh
