/*
 * Gathers the bytes of one connection until they form a request, then hands it out parsed or
 * answers with an error. Each added chunk passes the size limit, the check of the first character,
 * the bracket count and the UTF-8 check before anything is parsed. Every outcome but waiting
 * empties the buffer and resets the scan state with it.
 */
#include "services/cli/ipc_request_framer.h"

#include "core/utf8_check.h"

#include <algorithm>

namespace quillmarsh {

using Kind = IpcRequestFramer::Outcome::Kind;

namespace {
IpcRequestFramer::Outcome rejected(const char *code, const char *message, bool close) {
    return {Kind::rejected, cli_ipc::errorResponse(code, std::string(message)), close};
}

IpcRequestFramer::Outcome invalidJson(bool close) {
    return rejected("INVALID_JSON", "Invalid JSON format", close);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

IpcRequestFramer::Outcome IpcRequestFramer::add(const QByteArray &bytes) {
    buffer_.append(bytes);
    // The limit itself is allowed: 1048576 bytes pass, one more is refused. Leading white space
    // counts too.
    if (buffer_.size() > kMaxRequestBytes) {
        reset();
        return rejected("REQUEST_TOO_LARGE", "Request exceeds 1 MiB", true);
    }
    if (!startSeen_) {
        const auto first = std::find_if_not(buffer_.cbegin(), buffer_.cend(), isBlank);
        if (first != buffer_.cend() && *first != '{') {
            reset();
            return invalidJson(true);
        }
        // Stays false while only white space has come, so the next chunk is checked again.
        startSeen_ = first != buffer_.cend();
    }
    scanner_.feed(bytes);
    // Starts after the last complete character: if a chunk ends with the first byte of a two-byte
    // character, that byte is looked at again together with the next chunk.
    const std::string_view unchecked(buffer_.constData() + utf8Checked_,
                                     std::size_t(buffer_.size() - utf8Checked_));
    const Utf8Check check = checkUtf8(unchecked);
    if (check.status == Utf8Status::invalid) {
        reset();
        return invalidJson(false);
    }
    utf8Checked_ += qsizetype(check.completeLength);
    if (check.status == Utf8Status::incompleteTail || !scanner_.complete()) {
        return {};
    }
    return parseBuffer();
}

IpcRequestFramer::Outcome IpcRequestFramer::finish() {
    if (buffer_.isEmpty()) {
        return {};
    }
    return parseBuffer();
}

IpcRequestFramer::Outcome IpcRequestFramer::parseBuffer() {
    cli_ipc::Json request = cli_ipc::parseObject(buffer_);
    reset();
    if (request.is_discarded()) {
        return invalidJson(false);
    }
    return {Kind::request, std::move(request), false};
}

void IpcRequestFramer::reset() {
    *this = IpcRequestFramer();
}

} // namespace quillmarsh
