// Any byte stream a loopback client may send, cut into chunks as the connection delivers them
// (the first byte picks the chunk length): the framer never crashes, a request is always a JSON
// object and a refusal always an error answer.
#include "services/cli/ipc_request_framer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const quillmarsh::IpcRequestFramer::Outcome &outcome) {
    using Kind = quillmarsh::IpcRequestFramer::Outcome::Kind;
    if (outcome.kind == Kind::request && !outcome.message.is_object()) {
        std::abort();
    }
    if (outcome.kind == Kind::rejected &&
        (!outcome.message.is_object() || !outcome.message.contains("error") ||
         outcome.message.value("ok", true))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t chunk = 1 + data[0] % 64;
    quillmarsh::IpcRequestFramer framer;
    for (size_t at = 1; at < size; at += chunk) {
        const size_t length = std::min(chunk, size - at);
        const quillmarsh::IpcRequestFramer::Outcome outcome =
            framer.add(QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(length)));
        check(outcome);
        if (outcome.close) {
            return 0;
        }
    }
    check(framer.finish());
    return 0;
}
