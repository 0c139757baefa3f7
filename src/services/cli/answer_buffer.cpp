#include "services/cli/answer_buffer.h"

#include "core/large_byte_array.h"

#include <algorithm>

namespace quillmarsh {

namespace {

// An answer longer than this is a long one.
constexpr qsizetype kShortAnswer = qsizetype(1) << 20;
// The room made at once for a long answer. Only what is written takes memory; a block this
// large is mapped on its own by the allocator, so that it grows without a copy.
constexpr qsizetype kLongAnswerRoom = qsizetype(64) << 20;

qsizetype roomFor(qsizetype needed, qsizetype capacity) {
    // Doubled, so that an answer is moved a few times at most.
    const qsizetype doubled = std::max(needed, 2 * capacity);
    return needed > kShortAnswer ? std::max(doubled, kLongAnswerRoom) : doubled;
}

} // namespace

char *AnswerBuffer::room(qsizetype bytes) {
    const qsizetype needed = kept_ + bytes;
    if (bytes_.capacity() < needed) {
        reserveLarge(bytes_, roomFor(needed, bytes_.capacity()));
    }
    bytes_.resize(needed);
    return bytes_.data() + kept_;
}

void AnswerBuffer::keep(qsizetype filled) {
    kept_ += std::max<qsizetype>(filled, 0);
    bytes_.resize(kept_);
}

QByteArray AnswerBuffer::take() && {
    kept_ = 0;
    return std::move(bytes_);
}

} // namespace quillmarsh
