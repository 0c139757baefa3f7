// Any text read as a step's stored parameters: decoding and reading them for every kind of step
// never crashes; a value of the wrong kind is refused with ActionError, as documented.
#include "services/actions/action_error.h"
#include "services/actions/action_params.h"

#include <cstddef>
#include <cstdint>

namespace {

template <typename Read> void readRefusing(Read read) {
    try {
        read();
    } catch (const quillmarsh::ActionError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace quillmarsh;
    ActionItem action;
    action.params = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ActionParams params = decodeActionParams(action);
    readRefusing([&] { (void)MoveCopyParams::read(params, false); });
    readRefusing([&] { (void)MoveCopyParams::read(params, true); });
    readRefusing([&] { (void)DeleteParams::read(params); });
    readRefusing([&] { (void)CreateDirParams::read(params); });
    readRefusing([&] { (void)RenameParams::read(params); });
    readRefusing([&] { (void)UnzipParams::read(params); });
    readRefusing([&] { (void)CompressParams::read(params); });
    readRefusing([&] { (void)AttributeParams::read(params); });
    return 0;
}
